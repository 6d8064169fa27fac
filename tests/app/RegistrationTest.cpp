// The buttons that register and unregister the file-manager entries: written in process, a
// nonzero result shown as the system error, and a foreign prefix refused in the window's language.

#include "AppTestSupport.h"
#include "WindowTests.h"
#include "ScopedEnv.h"

#include "app/Controls.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <sys/prctl.h>
#include <unistd.h>

class RegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void registrationButtons();
    void registrationButtonsShowNonzeroCodes_data();
    void registrationButtonsShowNonzeroCodes();
    void registrationRefusesAForeignPrefixInTheWindowsLanguage_data();
    void registrationRefusesAForeignPrefixInTheWindowsLanguage();
    void registrationSaysWhyRightsCouldNotBeRaised_data();
    void registrationSaysWhyRightsCouldNotBeRaised();
};

// With root rights the action runs in this process and writes the file-manager entries below the
// data prefix; without them a second copy would ask for a password, which a test cannot answer.
void RegistrationTest::registrationButtons()
{
    // The prefix belongs to whoever runs the test, so the entries are written in process.
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString prefix = env.MakeDir(QStringLiteral("share"));
    const fixtures::ScopedEnv ownPrefix("VARNOK_SHELL_PREFIX", prefix);
    OnElevateProc = ShellMenuAction;  // as main() does before anything else
    auto form = StartWindow();
    auto entries = [&] {
        QStringList files;
        // The menu entries themselves; caches that desktop tools rebuild may stay.
        QDirIterator it(prefix, {QStringLiteral("*.desktop"), QStringLiteral("*.nemo_action")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        return files;
    };

    // Done, the window says for which file managers.
    form->RzToolButton5->click();
    QList<Dialogs::Request> told = Dialogs::TakeShown();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].text,
             QStringLiteral("A helyi menü bejegyzései elkészültek a könyvekhez és a mappákhoz: Nemo, "
                            "Dolphin, PCManFM-Qt és Caja (caja-actions)"));
    const QStringList written = entries();
    QVERIFY(!written.isEmpty());
    bool namesCaption = false;
    for (const QString& path : written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        namesCaption = namesCaption ||
            QString::fromUtf8(file.readAll()).contains(QStringLiteral("Gyüjtö könyvtárba másolás ..."));
    }
    QVERIFY(namesCaption);

    form->RzToolButton6->click();
    told = Dialogs::TakeShown();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].text, QStringLiteral("A helyi menü bejegyzései törölve: Nemo, Dolphin, PCManFM-Qt és Caja"));
    QCOMPARE(entries(), QStringList{});
}

namespace {

QStringList g_actionParams;
quint32 g_actionResult = 0;

quint32 RecordingAction(const QString& params)
{
    g_actionParams.append(params);
    return g_actionResult;
}

}  // namespace

void RegistrationTest::registrationButtonsShowNonzeroCodes_data()
{
    QTest::addColumn<bool>("registerButton");
    QTest::addColumn<quint32>("result");
    QTest::addColumn<QString>("shown");  // the error box's text; empty: nothing is shown
    QTest::newRow("register, success") << true << quint32(0) << QString();
    QTest::newRow("unregister, success") << false << quint32(0) << QString();
    QTest::newRow("register, generic failure")
        << true << quint32(31)
        << QStringLiteral("System Error.  Code: 31.\r\nA device attached to the system is not functioning.");
    QTest::newRow("unregister, access denied")
        << false << quint32(5) << QStringLiteral("System Error.  Code: 5.\r\nAccess is denied.");
}

// The buttons hand their switch to the launcher; a nonzero result is shown as the system error,
// and only then: a zero result says what was done.
void RegistrationTest::registrationButtonsShowNonzeroCodes()
{
    QFETCH(bool, registerButton);
    QFETCH(quint32, result);
    QFETCH(QString, shown);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // A prefix of the user's own: the action runs in process, with or without root rights.
    const fixtures::ScopedEnv ownPrefix("VARNOK_SHELL_PREFIX", env.MakeDir(QStringLiteral("share")));
    auto restore = qScopeGuard([] { SetInProcessShellActionForTesting(nullptr); });
    SetInProcessShellActionForTesting(RecordingAction);
    g_actionParams.clear();
    g_actionResult = result;
    auto form = StartWindow();

    (registerButton ? form->RzToolButton5 : form->RzToolButton6)->click();
    QCOMPARE(g_actionParams,
             QStringList{registerButton ? QStringLiteral("/register_global_file_associations")
                                        : QStringLiteral("/unregister_global_file_associations")});
    const QList<Dialogs::Request> boxes = Dialogs::TakeShown();
    if (shown.isEmpty()) {
        // Done: only the word of what was done, no error.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, Dialogs::Icon::Information);
        QVERIFY(boxes[0].text.contains(QStringLiteral("Nemo, Dolphin, PCManFM-Qt")));
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].icon, Dialogs::Icon::Error);
    }
}

void RegistrationTest::registrationRefusesAForeignPrefixInTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("shown");
    const QString prefix = QStringLiteral("/varnok-test-no-such-folder/share");
    QTest::newRow("Hungarian") << false
                               << QStringLiteral(
                                      "A helyi menü bejegyzései nem írhatók ide: %1 (VARNOK_SHELL_PREFIX): ez a "
                                      "mappa egy másik felhasználóé, emelt jogokkal pedig a bejegyzések a "
                                      "/usr/local/share alá kerülnének. Semmi sem változott.")
                                      .arg(prefix);
    QTest::newRow("English") << true
                             << QStringLiteral(
                                    "The context-menu entries cannot be written below %1 (VARNOK_SHELL_PREFIX): "
                                    "that folder belongs to another user, and with raised rights the entries "
                                    "would go below /usr/local/share instead. Nothing was changed.")
                                    .arg(prefix);
}

// A prefix from the environment that belongs to someone else is refused before anything runs, in
// the window's language.
void RegistrationTest::registrationRefusesAForeignPrefixInTheWindowsLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, shown);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // Its nearest existing folder is the root folder, which is never an unprivileged user's.
    const QString foreign = QStringLiteral("/varnok-test-no-such-folder/share");
    QVERIFY(!QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));
    const fixtures::ScopedEnv foreignPrefix("VARNOK_SHELL_PREFIX", foreign);
    const fixtures::ScopedEnv noPassword(kPkexecEnvVar, QStringLiteral("/bin/false"));  // were it asked
    auto restore = qScopeGuard([] { SetInProcessShellActionForTesting(nullptr); });
    SetInProcessShellActionForTesting(RecordingAction);
    g_actionParams.clear();
    auto form = StartWindow();

    for (QToolButton* button : {form->RzToolButton5, form->RzToolButton6}) {
        {
            // Root writes any prefix; the refusal is for a desktop user, so the click runs as one.
            const bool root = ::geteuid() == 0;
            if (root) QVERIFY(::seteuid(65534) == 0);
            auto back = qScopeGuard([root] {
                if (root && ::seteuid(0) != 0) qFatal("cannot return to root");
            });
            button->click();
        }
        const QList<Dialogs::Request> boxes = Dialogs::TakeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].icon, Dialogs::Icon::Error);
    }
    QCOMPARE(g_actionParams, QStringList{});
    QVERIFY(!QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));
}

void RegistrationTest::registrationSaysWhyRightsCouldNotBeRaised_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Hungarian") << false << QStringLiteral("A jogosultság emelése nem sikerült: ")
                               << QStringLiteral(
                                      "Emelt jogok nélkül a saját menüdbe is regisztrálhatsz: indítsd a programot a "
                                      "VARNOK_SHELL_PREFIX változóval, amely egy saját mappádra mutat, például "
                                      "VARNOK_SHELL_PREFIX=~/.local/share varnok");
    QTest::newRow("English") << true << QStringLiteral("Rights could not be raised: ")
                             << QStringLiteral(
                                    "To register in your own menus without raised rights, start the program with "
                                    "VARNOK_SHELL_PREFIX naming a folder of your own, for example "
                                    "VARNOK_SHELL_PREFIX=~/.local/share varnok");
}

// A desktop user whose polkit does not answer: pkexec gives up with its "not authorised" status
// and says why on its error output. The box keeps the system error's code text and adds that
// cause and the way around it, in the window's language.
void RegistrationTest::registrationSaysWhyRightsCouldNotBeRaised()
{
    QFETCH(bool, english);
    QFETCH(QString, cause);
    QFETCH(QString, hint);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // The stand-in for pkexec lies where an unprivileged user may run it.
    QTemporaryDir helperDir;
    QVERIFY(helperDir.isValid());
    QVERIFY(QFile::setPermissions(helperDir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const QString helper = helperDir.filePath(QStringLiteral("pkexec"));
    const QByteArray said =
        "Error getting authority: Error initializing authority: Could not connect: No such file or directory";
    {
        QFile script(helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho '" + said + "' >&2\nexit 127\n");
    }
    QVERIFY(QFile::setPermissions(helper,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const fixtures::ScopedEnv standIn(kPkexecEnvVar, helper);
    const fixtures::ScopedEnv defaultPrefix("VARNOK_SHELL_PREFIX", std::nullopt);
    OnElevateProc = ShellMenuAction;
    auto form = StartWindow();

    {
        // The default prefix is root's: a desktop user needs raised rights for it.
        const bool root = ::geteuid() == 0;
        if (root) {
            QVERIFY(::seteuid(65534) == 0);
            ::prctl(PR_SET_DUMPABLE, 1);  // the program still finds itself in /proc
        }
        auto back = qScopeGuard([root] {
            if (root && ::seteuid(0) != 0) qFatal("cannot return to root");
        });
        form->RzToolButton5->click();
    }
    const QList<Dialogs::Request> boxes = Dialogs::TakeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, Dialogs::Icon::Error);
    QCOMPARE(boxes[0].text,
             QStringLiteral("System Error.  Code: 5.\r\nAccess is denied.\n\n") + cause + QString::fromUtf8(said) +
                 QStringLiteral("\n\n") + hint);
}

VARNOK_WINDOW_TEST(RegistrationTest)
#include "RegistrationTest.moc"
