// The output folder: the favourites box, the folder dialog of the output box, and the folder
// written to the settings at shutdown.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Each slot starts the window from a fresh AppTestEnv, so favourites, dialogs and settings never
// leak between slots.
class OutputFolderTest : public QObject {
    Q_OBJECT

private slots:
    void favouritesAddChooseAndSave();
    void folderDialogSetsOutputDir_data();
    void folderDialogSetsOutputDir();
    void shutdownWritesSettings_data();
    void shutdownWritesSettings();
};

void OutputFolderTest::favouritesAddChooseAndSave()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString books = env.MakeDir(QStringLiteral("Books"));
    auto form = StartWindow();

    // Each row is typed into the edit and added with Button1, with the item count expected
    // afterwards. Traced: books gives 1; the same path in upper case stays at 1, so matching
    // ignores letter case; the trailing slash gives 2; the first empty text gives 3 and the second
    // stays at 3; the missing folder gives 4.
    const struct {
        QString text;
        int itemsAfter;
    } adds[] = {
        {books, 1},
        {books.toUpper(), 1},                          // differs in letter case only
        {books + QStringLiteral("/"), 2},              // a different text
        {QString(), 3},                                // an empty item
        {QString(), 3},                                // ... only once
        {env.Root() + QStringLiteral("/missing"), 4},  // not checked for existence
    };
    for (const auto& add : adds) {
        form->JvDirectoryEdit1->SetText(add.text);
        form->Button1->click();
        QCOMPARE(form->ComboBox1->count(), add.itemsAfter);
        // Adding chooses nothing, not even the first item of an empty list.
        QCOMPARE(form->ComboBox1->currentIndex(), -1);
    }
    // The stored output folder comes back with a trailing slash, and adding favourites leaves it
    // as it was.
    QCOMPARE(form->OutputDir(), out + QStringLiteral("/"));

    // Choosing an existing folder puts it into the edit; the others change nothing.
    form->JvDirectoryEdit1->SetText(QStringLiteral("typed"));
    // Index 3 holds the missing folder and index 5 lies past the four items, so both leave "typed"
    // in the edit; index 0 holds books, which exists.
    const struct {
        int index;
        QString editAfter;
    } choices[] = {{3, QStringLiteral("typed")}, {5, QStringLiteral("typed")}, {0, books}};
    for (const auto& choice : choices) {
        form->ComboBox1->setCurrentIndex(choice.index);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // pick would emit it.
        emit form->ComboBox1->activated(choice.index);
        QCOMPARE(form->JvDirectoryEdit1->Text(), choice.editAfter);
    }
    QCOMPARE(form->OutputDir(), out + QStringLiteral("/"));  // only the folder dialog changes it

    // Shutdown writes directory.txt with each favourite in the order added, each followed by CRLF.
    // The empty item becomes a blank line, and the upper-case duplicate never appears.
    form->FormDestroy();
    QFile file(env.DataDir() + QStringLiteral("directory.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             books + QStringLiteral("\r\n") + books + QStringLiteral("/\r\n\r\n") + env.Root() +
                 QStringLiteral("/missing\r\n"));
    // The chosen favourite is the output folder of the next start.
    QVERIFY(env.SettingsFileContent().contains("Directory=" + books.toUtf8() + "\r\n"));
}

void OutputFolderTest::folderDialogSetsOutputDir_data()
{
    // Paths here are relative to env.Root(). "/" stands as it is, and "-" becomes a folder under
    // the root that is never made.
    QTest::addColumn<QString>("editText");  // relative to the root; "-" for a missing folder
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("editAfter");
    QTest::newRow("chosen") << "out" << true << "out"
                            << "picked/"
                            << "picked";
    QTest::newRow("cancelled: the start folder") << "fav" << false << "fav"
                                                 << "fav/"
                                                 << "fav";
    // When the edit names a missing folder, the dialog opens at "/". Cancelling it still sets the
    // output folder to "/", and the edit keeps the missing path.
    QTest::newRow("cancelled on a missing folder: the root") << "-" << false << "/"
                                                             << "/"
                                                             << "-";
}

void OutputFolderTest::folderDialogSetsOutputDir()
{
    QFETCH(QString, editText);
    QFETCH(bool, choose);
    QFETCH(QString, startFolder);
    QFETCH(QString, outputDir);
    QFETCH(QString, editAfter);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    env.MakeDir(QStringLiteral("fav"));
    const QString picked = env.MakeDir(QStringLiteral("picked"));
    auto form = StartWindow();
    // This maps a data-column value to the absolute path the window sees, by the rules of the
    // column comments above.
    auto full = [&](const QString& relative) {
        if (relative == QLatin1String("/")) return relative;
        if (relative == QLatin1String("-")) return env.Root() + QStringLiteral("/gone");
        return env.Root() + QLatin1Char('/') + relative;
    };

    form->JvDirectoryEdit1->SetText(full(editText));
    // The answer is queued before the click so the dialog finds it when shown. An empty answer
    // stands for cancelling.
    Dialogs::QueueFolderAnswer(choose ? picked : QString());
    form->JvDirectoryEdit1->BrowseButton()->click();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    // A single click must open exactly one folder dialog.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].startFolder, full(startFolder));
    QCOMPARE(form->OutputDir(), outputDir == QLatin1String("/") ? outputDir : full(outputDir));
    QCOMPARE(form->JvDirectoryEdit1->Text(), full(editAfter));
}

void OutputFolderTest::shutdownWritesSettings_data()
{
    QTest::addColumn<QString>("typed");   // relative to the root
    QTest::addColumn<QString>("stored");  // relative to the root
    QTest::newRow("existing folder, stored as typed") << "other"
                                                      << "other";
    QTest::newRow("missing folder, output folder kept") << "nowhere"
                                                        << "out/";
}

void OutputFolderTest::shutdownWritesSettings()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.MakeDir(QStringLiteral("other"));
    // The data folder is made first, because the settings file below is written into it.
    QDir().mkpath(env.DataDir());
    {
        QFile file(env.DataDir() + QStringLiteral("varnok.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The comment line and the foreign section must survive shutdown byte for byte; only the
        // Directory value may change.
        file.write("; kept\r\n[other]\r\nkey = value\r\n\r\n[kimeneti_mappa]\r\nDirectory=" + out.toUtf8() + "\r\n");
    }
    auto form = StartWindow();
    form->JvDirectoryEdit1->SetText(env.Root() + QLatin1Char('/') + typed);
    form->FormDestroy();
    // An existing typed folder is stored without a slash. A missing one leaves the current output
    // folder, which carries its trailing slash ("out/").
    QCOMPARE(env.SettingsFileContent(),
             "; kept\r\n[other]\r\nkey = value\r\n\r\n[kimeneti_mappa]\r\nDirectory=" +
                 (env.Root() + QLatin1Char('/') + stored).toUtf8() + "\r\n");
}

VARNOK_WINDOW_TEST(OutputFolderTest)
#include "OutputFolderTest.moc"
