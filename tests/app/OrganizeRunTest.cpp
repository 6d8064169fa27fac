// The organize run over the list: row texts, images and output paths, progress and status panes,
// the output folder the pass uses, a failed flush, display-rate event handling, and move.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"
#include "app/EventPump.h"
#include "app/Splash.h"
#include "organize/fs/FolderSearch.h"
#include "organize/pass/OrganizePass.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class OrganizeRunTest : public QObject {
    Q_OBJECT

private slots:
    void runFilesEveryRow_data();
    void runFilesEveryRow();
    void panesAndProgressFollowEachRow();
    void emptyListEndsReady();
    void noOutputFolderLeavesRowsAlone();
    void passFilesWhereTheOutputBoxSays_data();
    void passFilesWhereTheOutputBoxSays();
    void failedFlushIsShownAndRowsStay();
    void displayRateKeepsEveryResult();
    void moveChosenInMenu();
    void moveCutOffByAKillIsFinishedByTheNextPass();
    void aMissingOutputFolderIsMadeWhenTheUserSaysSo();
};

void OrganizeRunTest::runFilesEveryRow_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Hungarian") << false;
    QTest::newRow("English") << true;
}

void OrganizeRunTest::runFilesEveryRow()
{
    QFETCH(bool, english);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString first = env.MakeBook(QStringLiteral("in/one.epub"),
                                       Book(QStringLiteral("Első"), QStringLiteral("Kiss Anna")));
    const QString second = env.MakeBook(QStringLiteral("in/two.epub"),
                                        Book(QStringLiteral("A: B?"), QStringLiteral("Nagy Béla")));
    const QString broken = env.MakeFile(QStringLiteral("in/broken.epub"), "not a zip archive");
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    QCOMPARE(RowPaths(*form).size(), 3);
    // The search leaves the row count in the first pane.
    QCOMPARE(form->RzStatusPane1->text(), english ? QStringLiteral("Count:3") : QStringLiteral("Db:3"));
    form->AddFileToList(first);  // the same book twice: the second finds its target taken
    // Another book whose target name is taken by a file that is not it.
    const QString namesake = env.MakeBook(QStringLiteral("other/three.epub"),
                                          Book(QStringLiteral("Harmadik"), QStringLiteral("Kiss Anna")));
    const QString namesakeTarget = env.MakeFile(QStringLiteral("out/Kiss Anna/Kiss Anna - Harmadik.epub"),
                                                "a different file");
    form->AddFileToList(namesake);
    // A listed book that is gone by the time the pass reaches it: the system says why.
    const QString vanished = env.MakeBook(QStringLiteral("other/gone.epub"));
    form->AddFileToList(vanished);
    QVERIFY(QFile::remove(vanished));
    const QStringList rows = RowPaths(*form);

    form->RzToolButton1->click();

    const QString firstTarget = out + QStringLiteral("/Kiss Anna/Kiss Anna - Első.epub");
    const QString secondTarget = out + QStringLiteral("/Nagy Béla/Nagy Béla - A_ B_.epub");
    const QString unreadable = english ? QStringLiteral("Epub reading error is actually a faulty file")
                                       : QStringLiteral("Epub olvasasi hiba valoszinüleg hibás fajl");
    const QString exists = english ? QStringLiteral("The file name already exists")
                                   : QStringLiteral("A fajlnev már létezik");
    auto tip = [&](int row) { return form->RzListView1->topLevelItem(row)->toolTip(1); };
    for (int row = 0; row < rows.size(); ++row) {
        const QString path = rows[row];
        if (path == broken) {
            QCOMPARE(RowStatus(*form, row), unreadable);
            QCOMPARE(RowImage(*form, row), 7);
            QCOMPARE(RowOutput(*form, row), QString());
            QVERIFY2(!tip(row).isEmpty(), "the reader's reason");
        } else if (path == vanished) {
            QCOMPARE(RowStatus(*form, row), unreadable);
            QCOMPARE(RowImage(*form, row), 7);
            QVERIFY2(tip(row).contains(QString::fromLocal8Bit(strerror(ENOENT))), qPrintable(tip(row)));
        } else if (path == second) {
            QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
            QCOMPARE(RowImage(*form, row), 8);
            QCOMPARE(RowOutput(*form, row), secondTarget);
            QCOMPARE(tip(row), QString());
        } else if (path == namesake) {
            // Nothing went wrong and nothing was filed: an image of its own, and what is there.
            QCOMPARE(RowStatus(*form, row),
                     exists +
                         (english ? QStringLiteral(": a different file of the same name is there")
                                  : QStringLiteral(": egy másik fájl áll ott ugyanezzel a névvel")));
            QCOMPARE(RowImage(*form, row), 10);
            QCOMPARE(RowOutput(*form, row), namesakeTarget);
        } else if (row == 3) {
            QCOMPARE(path, first);
            QCOMPARE(RowStatus(*form, row),
                     exists +
                         (english ? QStringLiteral(": the same book is there already")
                                  : QStringLiteral(": ugyanez a könyv már ott van")));
            QCOMPARE(RowImage(*form, row), 10);
            QCOMPARE(RowOutput(*form, row), firstTarget);
        } else {
            QCOMPARE(path, first);
            QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
            QCOMPARE(RowImage(*form, row), 8);
            QCOMPARE(RowOutput(*form, row), firstTarget);
        }
    }
    QVERIFY(QFileInfo(firstTarget).isFile());
    QVERIFY(QFileInfo(secondTarget).isFile());
    QVERIFY(QFileInfo(first).isFile());  // copied, not moved
    QCOMPARE(Bytes(namesakeTarget), QByteArray("a different file"));
    // The counts, as varnok-cli sums a pass up.
    QCOMPARE(
        form->RzStatusPane1->text(),
        english ? QStringLiteral("2 filed, 2 already there, 0 failed, 2 unreadable; already there: 1 the same book, "
                                 "1 a different file")
                : QStringLiteral("2 elhelyezve, 2 már megvolt, 0 sikertelen, 2 olvashatatlan; már megvolt: 1 ugyanaz a "
                                 "könyv, 1 másik fájl"));
    QCOMPARE(form->RzStatusPane2->text(), english ? QStringLiteral("Ready") : QStringLiteral("Kész"));
    QCOMPARE(form->RzProgressStatus1->maximum(), 6);
    QCOMPARE(form->RzProgressStatus1->value(), 6);
    // An unreadable book goes unnoticed by the reader's own message box: nothing else was shown.
    QVERIFY(OfKind(Dialogs::TakeShown(), Dialogs::Kind::Task).isEmpty());
}

// After each row: "i/n" with the row's 0-based number, the row's file name, and the progress bar
// at i of n; the end fills it.
void OrganizeRunTest::panesAndProgressFollowEachRow()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QStringList names{QStringLiteral("first.epub"), QStringLiteral("second.epub"), QStringLiteral("third.epub")};
    auto form = StartWindow();
    for (int i = 0; i < names.size(); ++i)
        form->AddFileToList(
            env.MakeBook(QStringLiteral("in/") + names[i], Book(QStringLiteral("T%1").arg(i), QStringLiteral("A"))));

    QStringList seen;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, form.get(), [&] {
        const QString snapshot = QStringLiteral("%1 %2 %3/%4")
                                     .arg(form->RzStatusPane1->text(), form->RzStatusPane2->text())
                                     .arg(form->RzProgressStatus1->value())
                                     .arg(form->RzProgressStatus1->maximum());
        if (form->PassRunning() && !seen.contains(snapshot)) seen.append(snapshot);
    });
    watch.start();
    form->RzToolButton1->click();
    watch.stop();

    QCOMPARE(seen,
             (QStringList{QStringLiteral("0/3 first.epub 0/3"), QStringLiteral("1/3 second.epub 1/3"),
                          QStringLiteral("2/3 third.epub 2/3")}));
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("3 elhelyezve, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    QCOMPARE(form->RzProgressStatus1->value(), 3);
    QCOMPARE(form->RzProgressStatus1->maximum(), 3);
    for (int row = 0; row < names.size(); ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
}

void OrganizeRunTest::emptyListEndsReady()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    form->RzStatusPane1->setText(QStringLiteral("something"));
    form->RzToolButton1->click();
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("0 elhelyezve, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    QCOMPARE(form->RzProgressStatus1->value(), 0);
}

void OrganizeRunTest::noOutputFolderLeavesRowsAlone()
{
    AppTestEnv env;
    Dialogs::QueueTaskAnswer(Dialogs::kClosed);
    auto form = StartWindow();
    Dialogs::TakeShown();
    const QString book = env.MakeBook(QStringLiteral("a.epub"));
    form->AddFileToList(book);

    form->RzToolButton1->click();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("A kimeneti könyvtár nincs kiválasztva"));
    QCOMPARE(RowStatus(*form, 0), QString());
    QCOMPARE(RowImage(*form, 0), 2);
    QCOMPARE(form->RzStatusPane2->text(), QString());
}

void OrganizeRunTest::passFilesWhereTheOutputBoxSays_data()
{
    QTest::addColumn<QString>("how");      // "favourite", "typed", "relative" or "untouched"
    QTest::addColumn<QString>("folder");   // relative to the root; what the box shows
    QTest::addColumn<QString>("filedIn");  // relative to the root; empty: nothing is filed
    QTest::newRow("a favourite that exists") << "favourite"
                                             << "fav"
                                             << "fav";
    QTest::newRow("a typed folder that exists, without its final slash") << "typed"
                                                                         << "other"
                                                                         << "other";
    QTest::newRow("a typed folder that does not exist") << "typed"
                                                        << "missing"
                                                        << "";
    // The folder exists below the working folder, but the box must name it in full.
    QTest::newRow("a typed relative folder") << "relative"
                                             << "relout"
                                             << "";
    QTest::newRow("nothing new typed") << "untouched"
                                       << "out"
                                       << "out";
}

// The pass files into the folder the output box shows, never into an earlier one.
void OrganizeRunTest::passFilesWhereTheOutputBoxSays()
{
    QFETCH(QString, how);
    QFETCH(QString, folder);
    QFETCH(QString, filedIn);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString fav = env.MakeDir(QStringLiteral("fav"));
    env.MakeDir(QStringLiteral("other"));
    const QString relout = env.MakeDir(QStringLiteral("relout"));
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(env.Root()));
    const auto restoreCwd = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QFile favourites(env.DataDir() + QStringLiteral("directory.txt"));
    QVERIFY(favourites.open(QIODevice::WriteOnly));
    favourites.write(fav.toUtf8() + "\r\n");
    favourites.close();
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("Cím"), QStringLiteral("Író")));
    auto form = StartWindow();
    // Start-up shows the stored folder with its final "/".
    const QString shown = how == QLatin1String("untouched") ? form->JvDirectoryEdit1->Text()
        : how == QLatin1String("relative")                  ? folder
                                                            : env.Root() + QLatin1Char('/') + folder;
    QCOMPARE(form->JvDirectoryEdit1->Text(), out + QLatin1Char('/'));
    form->AddFileToList(book);
    Dialogs::TakeShown();

    if (how == QLatin1String("favourite")) {
        form->ComboBox1->setCurrentIndex(0);
        emit form->ComboBox1->activated(0);
        QCOMPARE(form->JvDirectoryEdit1->Text(), shown);
    } else if (how == QLatin1String("typed") || how == QLatin1String("relative")) {
        form->JvDirectoryEdit1->SetText(shown);
    }
    // A folder that is not there is offered to be made; here the offer is declined.
    if (folder == QLatin1String("missing")) Dialogs::QueueTaskAnswer(Dialogs::kNo);
    form->RzToolButton1->click();

    const QList<Dialogs::Request> messages = Dialogs::TakeShown();
    if (filedIn.isEmpty()) {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text,
                 how == QLatin1String("relative")
                     ? QStringLiteral("A kimeneti mappát teljes útvonallal add meg, \"/\" jellel kezdve: ") + shown
                     : QStringLiteral("A kimeneti mappa nem létezik: ") + shown +
                         QStringLiteral("\nLétrehozzam, és oda kerüljenek a könyvek?"));
        QCOMPARE(RowStatus(*form, 0), QString());
        QCOMPARE(RowImage(*form, 0), 2);
        QCOMPARE(form->OutputDir(), out + QLatin1Char('/'));
        QVERIFY(!QFileInfo::exists(env.Root() + QStringLiteral("/missing")));
        QVERIFY(QDir(out).isEmpty());
        QVERIFY(QDir(relout).isEmpty());
        QCOMPARE(form->RzStatusPane2->text(), QString());
    } else {
        const QString target = env.Root() + QLatin1Char('/') + filedIn + QStringLiteral("/Író/Író - Cím.epub");
        QVERIFY(messages.isEmpty());
        QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
        QCOMPARE(RowOutput(*form, 0), target);
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(form->OutputDir(), env.Root() + QLatin1Char('/') + filedIn + QLatin1Char('/'));
        for (const QString& other : {QStringLiteral("out"), QStringLiteral("fav"), QStringLiteral("other")})
            if (other != filedIn) QVERIFY(QDir(env.Root() + QLatin1Char('/') + other).isEmpty());
    }
    QCOMPARE(form->JvDirectoryEdit1->Text(), shown);
    // At exit the settings keep the folder the books went to (or the old one).
    form->FormDestroy();
    const QString stored = filedIn.isEmpty() ? out + QLatin1Char('/') : shown;
    QVERIFY2(env.SettingsFileContent().contains("Directory=" + stored.toUtf8() + "\r\n"),
             env.SettingsFileContent().constData());
}

// The copies are there but the system could not confirm that they reached the disk: the pass
// says so after its end, and the rows keep what they report.
void OrganizeRunTest::failedFlushIsShownAndRowsStay()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T1"), QStringLiteral("A")));
    env.MakeBook(QStringLiteral("in/b.epub"), Book(QStringLiteral("T2"), QStringLiteral("A")));
    QStringList flushed;
    OrganizePass::SetFlushForTesting([&](const QString& folder) {
        flushed.append(folder);
        return EIO;
    });
    auto restore = qScopeGuard([] { OrganizePass::SetFlushForTesting({}); });
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    Dialogs::TakeShown();

    form->RzToolButton1->click();

    QCOMPARE(flushed.size(), 1);  // one file system received the copies
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Dialogs::Kind::Message);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Error);
    QCOMPARE(shown[0].text, qt_error_string(EIO));
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
        QCOMPARE(RowImage(*form, row), 8);
        QVERIFY(QFileInfo(RowOutput(*form, row)).isFile());
    }
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));

    // A flush that goes well says nothing.
    OrganizePass::SetFlushForTesting([](const QString&) { return 0; });
    form->RzListView1->clear();
    form->AddFileToList(env.MakeBook(QStringLiteral("in2/c.epub"), Book(QStringLiteral("T3"), QStringLiteral("A"))));
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

// Outside the tests' item-by-item mode, a search and a pass let events in at display rate only;
// the rows, their order, their texts and the panes at the end are the same.
void OrganizeRunTest::displayRateKeepsEveryResult()
{
    AppTestEnv env;
    EventPump::SetIntervalForTesting(-1);
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 60; ++i)
        env.MakeBook(QStringLiteral("in/%1/b%2.epub").arg(i % 7).arg(i),
                     Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    QStringList expected;
    FolderSearch search;
    search.Search(env.Root() + QStringLiteral("/in"), [&](const QString& path) { expected.append(path); });
    QCOMPARE(expected.size(), 60);

    TSplash splash;
    auto form = StartWindow({env.Root() + QStringLiteral("/in")}, &splash);
    QCOMPARE(RowPaths(*form), expected);
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Db:60"));
    QCOMPARE(splash.Label3->text(), QFileInfo(expected.last()).fileName());

    form->RzToolButton1->click();
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
        QCOMPARE(RowImage(*form, row), 8);
        QCOMPARE(RowOutput(*form, row),
                 out + QStringLiteral("/A/A - T%1.epub").arg(QFileInfo(expected[row]).baseName().mid(1)));
    }
    QCOMPARE(form->RzStatusPane1->text(),
             QStringLiteral("60 elhelyezve, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    QCOMPARE(form->RzProgressStatus1->value(), 60);
    QCOMPARE(form->RzProgressStatus1->maximum(), 60);
}

void OrganizeRunTest::moveChosenInMenu()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A")));
    auto form = StartWindow({book});

    form->thelyezs2->trigger();
    QCOMPARE(form->RzRadioGroup3->ItemIndex(), 1);
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QVERIFY(!QFileInfo::exists(book));
    QVERIFY(QFileInfo(out + QStringLiteral("/A/A - T.epub")).isFile());

    // The source is gone: "File megnyitás" does nothing; the moved book can be shown.
    SelectRow(*form, 0);
    form->Filemegnyits1->trigger();
    QVERIFY(env.shownInFileManager.isEmpty());
    form->teszt1->trigger();
    QCOMPARE(env.shownInFileManager, QStringList{out + QStringLiteral("/A/A - T.epub")});
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

// A move to another file system killed after the copy was published and before the source went
// leaves the book in both places. The window's next pass finishes that move first, so the book ends
// up once, in the collection, instead of meeting its own copy there.
void OrganizeRunTest::moveCutOffByAKillIsFinishedByTheNextPass()
{
    AppTestEnv env;
    QTemporaryDir shm(QStringLiteral("/dev/shm/varnok-run-XXXXXX"));
    struct stat inside {
    }, outside{};
    if (!shm.isValid() || ::stat(QFile::encodeName(env.Root()).constData(), &inside) != 0 ||
        ::stat(QFile::encodeName(shm.path()).constData(), &outside) != 0 || inside.st_dev == outside.st_dev)
        QSKIP("no second file system at /dev/shm");
    const QString out = shm.path();
    env.StoreOutputDir(out);
    const QString cut = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A")));
    const QString other = env.MakeBook(QStringLiteral("in/b.epub"), Book(QStringLiteral("U"), QStringLiteral("B")));
    const QByteArray bytes = Bytes(cut);
    const QString filed = out + QStringLiteral("/A/A - T.epub");

    const pid_t pid = ::fork();
    if (pid == 0) {
        OrganizePass pass(out, true);
        TransferSeams seams;
        seams.beforeSourceRemoved = [] { ::_exit(77); };
        pass.SetTransferSeamsForTesting(seams);
        OrganizeOptions options;
        options.Move = true;
        pass.OrganizeFile(cut, options);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    QCOMPARE(Bytes(filed), bytes);
    QVERIFY(QFileInfo::exists(cut));

    auto form = StartWindow();
    DropOnList(*form, {cut, other});
    QCOMPARE(RowPaths(*form), (QStringList{cut, other}));
    form->thelyezs2->trigger();
    form->RzToolButton1->click();
    QVERIFY(!QFileInfo::exists(cut));
    QCOMPARE(Bytes(filed), bytes);
    QCOMPARE(RowStatus(*form, 1), QStringLiteral("Ok"));
    QVERIFY(QFileInfo(out + QStringLiteral("/B/B - U.epub")).isFile());
    Dialogs::TakeShown();
}

// "~/" in the output box is the home folder, as in watch.conf; a folder that is not there is made
// once the user says so, as varnok-cli makes it, and belongs to the pass: its undo takes it back.
// A preview makes nothing.
void OrganizeRunTest::aMissingOutputFolderIsMadeWhenTheUserSaysSo()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString home = env.MakeDir(QStringLiteral("home"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A")));
    auto form = StartWindow({book});
    Dialogs::TakeShown();
    form->JvDirectoryEdit1->SetText(QStringLiteral("~/Books/new"));

    form->RzToolButton9->click();  // the preview asks nothing and makes nothing
    QVERIFY(Dialogs::TakeShown().isEmpty());
    QCOMPARE(RowOutput(*form, 0), home + QStringLiteral("/Books/new/A/A - T.epub"));
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Books")));

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->RzToolButton1->click();
    const QList<Dialogs::Request> asked = Dialogs::TakeShown();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, Dialogs::Kind::Task);
    QVERIFY(asked[0].text.startsWith(QStringLiteral("A kimeneti mappa nem létezik: ") + home +
                                     QStringLiteral("/Books/new")));
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QVERIFY(QFileInfo(home + QStringLiteral("/Books/new/A/A - T.epub")).isFile());

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    Dialogs::TakeShown();
    QVERIFY(QFileInfo::exists(book));
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Books")));  // the folders the pass made went with it
}

VARNOK_WINDOW_TEST(OrganizeRunTest)
#include "OrganizeRunTest.moc"
