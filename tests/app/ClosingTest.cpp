// Closing the main window: a running pass stops after its row, and an open splash screen does
// not keep the program alive.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"
#include "app/Splash.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class ClosingTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowStopsThePass();
    void openSplashDoesNotKeepProgramAlive();
    void favouritesAreLeftAsTheyWere_data();
    void favouritesAreLeftAsTheyWere();
    void absurdFilesDoNotStopTheStart();
};

void ClosingTest::closingTheWindowStopsThePass()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 3; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->show();
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QCOMPARE(RowStatus(*form, 1), QString());
    QCOMPARE(QDir(out + QStringLiteral("/A")).entryList(QDir::Files).size(), 1);
}

void ClosingTest::openSplashDoesNotKeepProgramAlive()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    TSplash splash;
    auto form = StartWindow({}, &splash);
    form->show();
    splash.show();  // as during a long search
    // The event loop ends by itself when closing the main window ends the program; otherwise
    // the fallback ends it with another code.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(5000);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QCOMPARE(QApplication::exec(), 0);
}

void ClosingTest::favouritesAreLeftAsTheyWere_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("UTF-16 without byte-order mark")
        << QByteArray("/\0a\0\r\0\n\0/\0b\0\r\0\n\0", 16) << QStringList{QStringLiteral("/")};
    QTest::newRow("text after a NUL") << QByteArray("/a\r\n\0/b\r\n", 9) << QStringList{QStringLiteral("/a")};
    QTest::newRow("UTF-16 BE, lone CRs") << QByteArray("\xFE\xFF\0/\0a\0\r\0/\0b", 12)
                                         << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
    QTest::newRow("Windows-1250, LF") << QByteArray("/k\xF5nyv\n/b")
                                      << QStringList{QStringLiteral("/k\u0151nyv"), QStringLiteral("/b")};
}

// Starting the window and closing it again leaves a favourites file as it was, byte for byte,
// whatever its encoding, line ends or stray bytes.
void ClosingTest::favouritesAreLeftAsTheyWere()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, items);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString favourites = env.MakeFile(QStringLiteral("config/Varnok/directory.txt"), content);
    auto form = StartWindow();
    QStringList shown;
    for (int i = 0; i < form->ComboBox1->count(); ++i) shown.append(form->ComboBox1->itemText(i));
    QCOMPARE(shown, items);
    form->FormDestroy();
    QCOMPARE(Bytes(favourites), content);
    QCOMPARE(Dialogs::TakeShown().size(), 0);
}

// Files far past any sane size do not stop the start: what lies within the limits is used, the
// user is told what was passed over, and the files are kept as they are.
void ClosingTest::absurdFilesDoNotStopTheStart()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString language = env.ProgramDir() + QStringLiteral("/eng.lng");
    QFile lng(language);
    QVERIFY(lng.open(QIODevice::WriteOnly));
    lng.write("[TForm1]\r\nRzGroupBox1.Caption=Output folder\r\nCaption=" + QByteArray(30 << 20, 'x') + "\r\n");
    lng.close();
    const QByteArray favouritesContent = "/first\r\n/" + QByteArray(20 << 20, 'f') + "\r\n/after\r\n";
    const QString favourites = env.MakeFile(QStringLiteral("config/Varnok/directory.txt"), favouritesContent);

    auto form = StartWindow();
    QCOMPARE(form->RzGroupBox1->title(), QStringLiteral("Output folder"));
    QCOMPARE(form->ComboBox1->count(), 1);
    QCOMPARE(form->ComboBox1->itemText(0), QStringLiteral("/first"));
    const QList<Dialogs::Request> shown = OfKind(Dialogs::TakeShown(), Dialogs::Kind::Message);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Cannot read ") + language), qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.startsWith(QStringLiteral("Cannot read ") + favourites), qPrintable(shown[1].text));
    form->FormDestroy();
    QCOMPARE(Bytes(favourites), favouritesContent);
    QVERIFY(env.SettingsFileContent().contains("Directory="));
}

VARNOK_WINDOW_TEST(ClosingTest)
#include "ClosingTest.moc"
