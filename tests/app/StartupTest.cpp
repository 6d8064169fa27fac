// Start-up and the English captions: the first-start folder choice and its three end states, the
// stored output folder, placement, favourites and the command-line argument, eng.lng.

#include "AppTestSupport.h"
#include "WindowTests.h"
#include "ScopedEnv.h"

#include "app/Controls.h"
#include "app/Splash.h"
#include "settings/LanguageFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QThread>
#include <QTreeWidget>

#include <csignal>

// Qt Test runs each private slot as one test; a slot ending in _data fills the rows its namesake
// runs once per row. Each test builds its own AppTestEnv, so stored settings and files do not
// carry over from one test to the next.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWithFolderChosen();
    void firstStartTaskDialogClosed();
    void firstStartFolderDialogCancelled();
    void storedFolderGainsSlashAndIsCreated();
    void storedRelativeFolderCountsAsNone();
    void helpAndVersionAnswerWithoutAWindow();
    void defaultsOfTheControls();
    void favouritesLoadedAtStart();
    void commandLineArgument_data();
    void commandLineArgument();
    void englishLanguageFile();
    void englishLanguageFileLookupOrder_data();
    void englishLanguageFileLookupOrder();
    void shippedLanguageFileCoversEveryKey();
    void terminationSignalClosesAndSaves_data();
    void terminationSignalClosesAndSaves();
};

// With no output folder stored, start-up asks for one: first the error task dialog, then the
// folder dialog, then a message naming the folder taken. The folder chosen here does not exist
// yet, and start-up creates it.
void StartupTest::firstStartWithFolderChosen()
{
    AppTestEnv env;
    const QString chosen = env.Root() + QStringLiteral("/books/out");  // not there yet
    // Queued answers are used in the order the dialogs appear: OK for the task dialog, then the
    // path for the folder dialog.
    Dialogs::QueueTaskAnswer(Dialogs::kOk);
    Dialogs::QueueFolderAnswer(chosen);

    // Built directly, not through StartWindow, so that the test can check FormCreate's own result.
    auto form = std::make_unique<TForm1>();
    QVERIFY(form->FormCreate({}));

    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    // Three requests in order: the task, the folder choice, and the message that repeats the
    // chosen path.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].kind, Dialogs::Kind::Task);
    QCOMPARE(shown[0].caption, QStringLiteral("Hiba"));
    QCOMPARE(shown[0].instruction, QStringLiteral("Könyvtár kiválasztása"));
    QCOMPARE(shown[0].text, QStringLiteral("Nincs kiválasztva a kimeneti könyvtár"));
    QCOMPARE(shown[0].icon, Dialogs::Icon::Error);
    QCOMPARE(shown[1].kind, Dialogs::Kind::Folder);
    QCOMPARE(shown[2].kind, Dialogs::Kind::Message);
    QCOMPARE(shown[2].text, chosen);

    // The stored folder gains a trailing slash: ".../books/out" becomes ".../books/out/", both in
    // the window and in the edit box.
    QCOMPARE(form->OutputDir(), chosen + QStringLiteral("/"));
    QCOMPARE(form->JvDirectoryEdit1->Text(), chosen + QStringLiteral("/"));
    QVERIFY(QFileInfo(chosen).isDir());
    QCOMPARE(form->DataDir(), env.DataDir());
    QVERIFY(QFileInfo(env.DataDir()).isDir());
    // The window goes on top only when start-up ended with a folder. In firstStartTaskDialogClosed
    // the flag stays unset.
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Closing the task dialog cuts start-up short, yet FormCreate still returns true. The favourites
// file is written beforehand to show that shutdown leaves it alone when it was never loaded.
void StartupTest::firstStartTaskDialogClosed()
{
    AppTestEnv env;
    const QString favourites = env.DataDir() + QStringLiteral("directory.txt");
    QDir().mkpath(env.DataDir());
    {
        QFile file(favourites);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // CRLF line ends, the same form favouritesLoadedAtStart reads.
        file.write("/kept/one\r\n/kept/two\r\n");
    }
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"));
    // Only the task answer is queued, so a folder dialog, were one shown, would have no answer to
    // give.
    Dialogs::QueueTaskAnswer(Dialogs::kClosed);

    auto form = std::make_unique<TForm1>();
    QVERIFY(form->FormCreate({book}));
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    // One request only: the task dialog itself.
    QCOMPARE(shown.size(), 1);  // no folder dialog follows
    QVERIFY(form->OutputDir().isEmpty());
    // The move to the lower right of the screen is skipped, so the window keeps its default
    // origin.
    QCOMPARE(form->pos(), QPoint(0, 0));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Both steps that come after the folder check are skipped: the combo box stays empty and the
    // book named on the command line is not listed.
    QCOMPARE(form->ComboBox1->count(), 0);                // favourites not loaded
    QCOMPARE(form->RzListView1->topLevelItemCount(), 0);  // command line not looked at

    // The start button answers with its message until a folder is known.
    form->RzToolButton1->click();
    const QList<Dialogs::Request> afterStart = Dialogs::TakeShown();
    QCOMPARE(afterStart.size(), 1);
    QCOMPARE(afterStart[0].text, QStringLiteral("A kimeneti könyvtár nincs kiválasztva"));

    // Shutdown runs even after the cut-short start. The favourites must come back byte for byte,
    // so an empty, never-loaded combo box is not written over them.
    form->FormDestroy();
    QFile file(favourites);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("/kept/one\r\n/kept/two\r\n"));
}

// An empty folder answer means the folder dialog was cancelled. Then FormCreate returns false and
// no message follows.
void StartupTest::firstStartFolderDialogCancelled()
{
    AppTestEnv env;
    Dialogs::QueueTaskAnswer(Dialogs::kOk);
    Dialogs::QueueFolderAnswer(QString());

    auto form = std::make_unique<TForm1>();
    QVERIFY(!form->FormCreate({}));
    // The task and folder requests were shown; OfKind keeps only the messages, and there are none.
    QCOMPARE(OfKind(Dialogs::TakeShown(), Dialogs::Kind::Message).size(), 0);
    QVERIFY(form->OutputDir().isEmpty());

    // The shutdown sequence still runs: the key is stored, empty.
    form->FormDestroy();
    // The key is written, but no value starting with "/" follows it. Every absolute path would
    // start that way, so the stored value is empty.
    QVERIFY(env.SettingsFileContent().contains("Directory="));
    QVERIFY(!env.SettingsFileContent().contains("Directory=/"));
}

// A stored folder that does not exist yet is used without any dialog, gains its slash, and is
// created.
void StartupTest::storedFolderGainsSlashAndIsCreated()
{
    AppTestEnv env;
    const QString stored = env.Root() + QStringLiteral("/library/out");
    env.StoreOutputDir(stored);

    auto form = StartWindow();
    QVERIFY(Dialogs::TakeShown().isEmpty());
    QCOMPARE(form->OutputDir(), stored + QStringLiteral("/"));
    QCOMPARE(form->JvDirectoryEdit1->Text(), stored + QStringLiteral("/"));
    QVERIFY(QFileInfo(stored).isDir());
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->RzToolButton7->isChecked());
    // The button's text colour at start is red, read from its palette.
    QCOMPARE(form->RzToolButton7->palette().color(QPalette::ButtonText), QColor(Qt::red));

    // Lower right of the last screen, counted from the desktop's origin.
    const QSize screen = QGuiApplication::screens().last()->size();
    QCOMPARE(form->frameGeometry().right() + 1, screen.width());
    QCOMPARE(form->frameGeometry().bottom() + 1, screen.height());
}

// A relative output folder, stored by an older version, would be read against whatever folder the
// program is started from: start-up asks for a folder as at the first start instead.
void StartupTest::storedRelativeFolderCountsAsNone()
{
    // The working folder becomes the test root, so a relative "relout" would land inside it. The
    // scope guard puts the old working folder back even when a check returns early.
    AppTestEnv env;
    env.StoreOutputDir(QStringLiteral("relout"));
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(env.Root()));
    const auto restoreCwd = qScopeGuard([&] { QDir::setCurrent(cwd); });
    const QString chosen = env.MakeDir(QStringLiteral("chosen"));
    Dialogs::QueueTaskAnswer(Dialogs::kOk);
    Dialogs::QueueFolderAnswer(chosen);

    // The relative value is treated as no folder at all, so the same three first-start requests
    // appear.
    auto form = StartWindow();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].instruction, QStringLiteral("Könyvtár kiválasztása"));
    QCOMPARE(shown[1].kind, Dialogs::Kind::Folder);
    QCOMPARE(shown[2].text, chosen);
    QCOMPARE(form->OutputDir(), chosen + QStringLiteral("/"));
    // Nothing was made for the relative value in the folder the program was started from.
    QVERIFY(!QFileInfo::exists(env.Root() + QStringLiteral("/relout")));
}

// The program answers --help and --version on its own output and ends, with no display at all.
void StartupTest::helpAndVersionAnswerWithoutAWindow()
{
    // With every display variable removed, a program that tried to open a window could not do so.
    // Exit code 0 and an empty error output show that the answer came without one.
    AppTestEnv env;
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));
    // Each argument comes with a pattern for standard output. --help must begin with the usage
    // line and contain a --version line. -h is checked only for its start. --version must be the
    // whole output: "varnok" and three numbers, an optional +git suffix, and one newline.
    const struct {
        QString argument;
        QString pattern;
    } cases[] = {
        {QStringLiteral("--help"), QStringLiteral("^Használat: varnok \\[MAPPA \\| KÖNYV\\]\\.\\.\\.\n(.*\n)*  --version .*\n")},
        {QStringLiteral("-h"), QStringLiteral("^Használat: varnok ")},
        {QStringLiteral("--version"), QStringLiteral("^varnok [0-9]+\\.[0-9]+\\.[0-9]+(\\+git[0-9]+\\.[0-9a-f]+)?\n$")},
    };
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        // The test root follows the option as an extra path, and the option still answers and ends
        // the program.
        program.start(QStringLiteral(VARNOK_PROGRAM), {c.argument, env.Root()});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        // On a mismatch the failure text shows the argument and what the program printed.
        QVERIFY2(QRegularExpression(c.pattern).match(out).hasMatch(),
                 qPrintable(c.argument + QStringLiteral(": ") + out));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
}

void StartupTest::defaultsOfTheControls()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();

    QCOMPARE(form->windowTitle(), QStringLiteral("Varnok"));
    // The two radio groups start on items 0 and 1; the copy action is ticked and the move action
    // is not.
    QCOMPARE(form->RzRadioGroup3->ItemIndex(), 0);
    QVERIFY(form->Msols2->isChecked());
    QVERIFY(!form->thelyezs2->isChecked());
    QCOMPARE(form->RzRadioGroup1->ItemIndex(), 1);
    // Path, status and output, then the title, author, language and series the book is filed under.
    QCOMPARE(form->RzListView1->columnCount(), 7);
    const QStringList headers{
        QStringLiteral("Másolandó file"), QStringLiteral("Hiba"),  QStringLiteral("Kimenet"), QStringLiteral("Cím"),
        QStringLiteral("Szerző"),         QStringLiteral("Nyelv"), QStringLiteral("Sorozat")};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(form->RzListView1->headerItem()->text(column), headers[column]);
    QCOMPARE(form->RzListView1->columnWidth(0), 500);
    QCOMPARE(form->RzListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(form->RzToolButton10->isChecked());  // the details pane, shown at a first start
    // The icon-only buttons and the browse button explain themselves.
    QCOMPARE(form->RzToolButton1->toolTip(), QStringLiteral("Rendezés indítása"));
    QCOMPARE(form->RzToolButton2->toolTip(), QStringLiteral("Leállítás"));
    QCOMPARE(form->RzToolButton9->text(), QStringLiteral("Előnézet"));
    QCOMPARE(form->RzToolButton3->toolTip(), QStringLiteral("Könyvek keresése egy mappában"));
    QCOMPARE(form->JvDirectoryEdit1->BrowseButton()->toolTip(), QStringLiteral("Tallózás"));
    const struct {
        const char* name;
        bool ticked;
    } boxes[] = {{"chknyelv", false},   {"chkszerzo", true}, {"chkkonvcimmappa", false},
                 {"chksorozat", false}, {"chknone", false},  {"chkascii", false}};
    // Each check box is looked up by object name; it must exist, have its default state, and be
    // enabled.
    for (const auto& box : boxes) {
        auto* check = form->findChild<QCheckBox*>(QLatin1String(box.name));
        QVERIFY2(check, box.name);
        QCOMPARE(check->isChecked(), box.ticked);
        QVERIFY(check->isEnabled());
    }
    // The context menu in its order, separators included.
    QStringList menu;
    // Separators are actions too, so names like N1 to N4 mark where they sit in the menu.
    for (QAction* action : form->PopupMenu2->actions()) menu.append(action->objectName());
    QCOMPARE(menu,
             (QStringList{"Listatrlse1", "N2", "Msols2", "thelyezs2", "N1", "Filemegnyits1", "teszt1", "N3",
                          "Visszavons1", "N4", "Sortrlse1", "Csakhibs1"}));
    // The toolbar from left to right.
    QStringList toolbar;
    // Only direct children whose names start with "Rz" count. findChildren gives no left-to-right
    // order, so they are sorted by x once the window is shown and laid out.
    for (QObject* child : form->RzToolbar1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName().startsWith(QLatin1String("Rz"))) toolbar.append(child->objectName());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The comparator looks each widget up by name, since the list holds names, not pointers.
    std::sort(toolbar.begin(), toolbar.end(), [&](const QString& a, const QString& b) {
        return form->RzToolbar1->findChild<QWidget*>(a)->x() < form->RzToolbar1->findChild<QWidget*>(b)->x();
    });
    QCOMPARE(toolbar,
             (QStringList{"RzToolButton1", "RzToolButton2", "RzToolButton9", "RzSpacer1", "RzToolButton3", "RzSpacer2",
                          "RzRadioGroup3", "RzSpacer3", "RzToolButton4", "RzSpacer4", "RzToolButton5", "RzToolButton6",
                          "RzSpacer5", "RzToolButton7", "RzToolButton8", "RzSpacer6", "RzToolButton10"}));
}

// The favourites file mixes CRLF and LF, holds an empty line and a repeated path, and has no final
// newline. Every line becomes an item in file order, the empty and the repeated ones included, and
// none is selected.
void StartupTest::favouritesLoadedAtStart()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    QFile file(env.DataDir() + QStringLiteral("directory.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("/a/b\r\n\r\n/c\n/a/b");
    file.close();

    auto form = StartWindow();
    QStringList items;
    for (int i = 0; i < form->ComboBox1->count(); ++i) items.append(form->ComboBox1->itemText(i));
    QCOMPARE(items, (QStringList{"/a/b", "", "/c", "/a/b"}));
    QCOMPARE(form->ComboBox1->currentIndex(), -1);
}

void StartupTest::commandLineArgument_data()
{
    // Each row gives the command-line arguments and the rows expected from them, both relative to
    // the test root.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    // Paths are relative to the test's root; the books are made by the test body.
    QTest::newRow("folder, searched, its own books before those of subfolders")
        << QStringList{"lib"} << QStringList{"lib/z.epub", "lib/sub/a.epub"};
    QTest::newRow("single book") << QStringList{"lib/z.epub"} << QStringList{"lib/z.epub"};
    QTest::newRow("not a book") << QStringList{"lib/notes.txt"} << QStringList{};
    QTest::newRow("missing path") << QStringList{"nothing-here"} << QStringList{};
    // A file manager hands over every file selected; each is listed, in their order.
    QTest::newRow("every argument counts") << QStringList{"lib/sub/a.epub", "lib/notes.txt", "lib/z.epub"}
                                           << QStringList{"lib/sub/a.epub", "lib/z.epub"};
}

// The arguments are made absolute under the test root before the window starts. The listed rows
// must match the expected books in order.
void StartupTest::commandLineArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    env.MakeBook(QStringLiteral("lib/z.epub"));
    env.MakeBook(QStringLiteral("lib/sub/a.epub"));
    env.MakeFile(QStringLiteral("lib/notes.txt"), "x");

    QStringList absolute;
    for (const QString& argument : arguments) absolute.append(env.Root() + QLatin1Char('/') + argument);
    QStringList expectedPaths;
    for (const QString& path : expected) expectedPaths.append(env.Root() + QLatin1Char('/') + path);

    // A splash window is passed in so that its file label can be checked: it must show the name of
    // the last book listed.
    TSplash splash;
    auto form = StartWindow(absolute, &splash);
    QCOMPARE(RowPaths(*form), expectedPaths);
    for (int row = 0; row < expectedPaths.size(); ++row) {
        // Rows just listed have image 2 and no status, the same as rows no pass has reached.
        QCOMPARE(RowImage(*form, row), 2);
        QVERIFY(RowStatus(*form, row).isEmpty());
    }
    if (!expectedPaths.isEmpty()) QCOMPARE(splash.Label3->text(), QFileInfo(expectedPaths.last()).fileName());
}

// The file starts with a UTF-8 byte order mark, and one key is written in lower case; both are
// still read.
void StartupTest::englishLanguageFile()
{
    AppTestEnv env;
    QFile file(env.ProgramDir() + QStringLiteral("/eng.lng"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // No RzGroupBox1.Caption: that caption becomes empty. A key in other letter case is found.
    file.write("\xEF\xBB\xBF[TForm1]\n"
               "Caption=Filer\n"
               "RzListView1.Columns.(1).Caption=Status\n"
               "rztoolbar1.rztoolbutton4.caption=Delete empty folders\n"
               "RzToolbar1.RzRadioGroup3.Items.Strings=^Move\n"
               "RzRadioGroup2.RzRadioGroup1.Items.Strings=^A\\uthor-Title^\\\\\n"
               "PopupMenu2.teszt1.Caption=Open copied file\n"
               "RzToolbar1.RzToolButton2.Hint=Stop\n"
               "RzRadioGroup2.Label1.Caption=Favourites:\n"
               "[TSplash]\n"
               "Caption=Loading...\n"
               "GroupBox1.Label1.Caption=Please wait\n");
    file.close();
    // Nothing is stored, so the first-start task dialog appears. Closing it keeps the test short
    // and still shows its English texts.
    Dialogs::QueueTaskAnswer(Dialogs::kClosed);

    TSplash splash;
    auto form = StartWindow({}, &splash);
    QVERIFY(form->IsEnglish());

    // The first-start dialog already speaks English.
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(shown[0].instruction, QStringLiteral("Select Directory"));
    QCOMPARE(shown[0].text, QStringLiteral("No output directory is selected"));

    QCOMPARE(form->windowTitle(), QStringLiteral("Filer"));
    // A caption key the file lacks becomes empty, as column 0 and the group box show. Tooltips and
    // the preview button's caption the file does not name keep their built-in texts.
    QCOMPARE(form->RzListView1->headerItem()->text(0), QString());
    QCOMPARE(form->RzListView1->headerItem()->text(1), QStringLiteral("Status"));
    QCOMPARE(form->RzToolButton4->text(), QStringLiteral("Delete empty folders"));
    QCOMPARE(form->RzGroupBox1->title(), QString());
    // In an items string, an empty field between the ^ separators keeps the built-in text, as item
    // 0 of both groups shows.
    QCOMPARE(form->RzRadioGroup3->ItemText(0), QStringLiteral("Másolás"));
    QCOMPARE(form->RzRadioGroup3->ItemText(1), QStringLiteral("Move"));
    QCOMPARE(form->RzRadioGroup1->ItemText(0), QStringLiteral("Nincs átnevezés"));
    QCOMPARE(form->RzRadioGroup1->ItemText(1), QStringLiteral("Author-Title"));
    QCOMPARE(form->RzRadioGroup1->ItemText(2), QString());
    QCOMPARE(form->teszt1->text(), QStringLiteral("Open copied file"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Favourites:"));
    // A tooltip the file names is taken; one it does not know yet stays built in.
    QCOMPARE(form->RzToolButton2->toolTip(), QStringLiteral("Stop"));
    QCOMPARE(form->RzToolButton1->toolTip(), QStringLiteral("Rendezés indítása"));
    QCOMPARE(form->JvDirectoryEdit1->BrowseButton()->toolTip(), QStringLiteral("Tallózás"));
    QCOMPARE(form->RzToolButton9->text(), QStringLiteral("Előnézet"));  // a caption newer than the file
    QCOMPARE(splash.windowTitle(), QStringLiteral("Loading..."));
    QCOMPARE(splash.Label1->text(), QStringLiteral("Please wait"));
    QCOMPARE(splash.Label2->text(), QStringLiteral("File:"));

    // Messages follow the language too.
    form->RzToolButton1->click();
    // value(0) gives an empty request when nothing was shown, so a missing message fails the
    // compare instead of reading past the list.
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("The output directory is not selected"));

    // A folder dropped later gets a splash window of its own, with the built-in texts.
    env.MakeBook(QStringLiteral("drop/a.epub"));
    // The dropped folder gets a new splash window with the built-in Hungarian title, hidden once
    // scanning ends. The status pane still speaks English.
    DropOnList(*form, {env.Root() + QStringLiteral("/drop")});
    QVERIFY(form->Splash() && form->Splash() != &splash);
    QCOMPARE(form->Splash()->windowTitle(), QStringLiteral("Betöltés..."));
    QVERIFY(!form->Splash()->isVisible());
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Scanning is complete"));
}

void StartupTest::englishLanguageFileLookupOrder_data()
{
    // Each row says which user copies exist and the title expected; the installed copy is always
    // written.
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("inUserFolder");
    QTest::addColumn<QString>("title");  // empty: Hungarian, the built-in caption stays
    QTest::newRow("beside the program wins") << true << true << QStringLiteral("Beside");
    QTest::newRow("beside the program only") << true << false << QStringLiteral("Beside");
    QTest::newRow("the user's folder when none is beside") << false << true << QStringLiteral("User");
    QTest::newRow("neither: Hungarian") << false << false << QString();
}

// eng.lng beside the program comes first, then the user's own data folder. The copy a package
// installs below a data folder never switches anyone to English.
void StartupTest::englishLanguageFileLookupOrder()
{
    QFETCH(bool, beside);
    QFETCH(bool, inUserFolder);
    QFETCH(QString, title);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    if (beside) env.MakeFile(QStringLiteral("program/eng.lng"), "[TForm1]\nCaption=Beside\n");
    if (inUserFolder) env.MakeFile(QStringLiteral("config/Varnok/eng.lng"), "[TForm1]\nCaption=User\n");
    // The copy below XDG_DATA_DIRS exists in every row; no row may show its "Installed" title.
    env.MakeFile(QStringLiteral("share/varnok/eng.lng"), "[TForm1]\nCaption=Installed\n");
    // ScopedEnv points the data folders at the test root and restores the variable afterwards.
    const fixtures::ScopedEnv dataDirs("XDG_DATA_DIRS", env.Root() + QStringLiteral("/share"));

    auto form = StartWindow();
    QCOMPARE(form->IsEnglish(), !title.isEmpty());
    if (title.isEmpty()) {
        // A TForm1 that never ran FormCreate still carries the built-in title, which the started
        // window must match.
        auto hungarian = std::make_unique<TForm1>();
        QCOMPARE(form->windowTitle(), hungarian->windowTitle());
    } else {
        QCOMPARE(form->windowTitle(), title);
    }
}

// The shipped eng.lng gives every key of the caption table an English text, and the window shows
// exactly those texts.
void StartupTest::shippedLanguageFileCoversEveryKey()
{
    AppTestEnv env;
    // The shipped file is copied beside the program, which turns English on. A folder is stored so
    // no first-start dialog appears.
    QVERIFY(QFile::copy(QStringLiteral(VARNOK_ENG_LNG), env.ProgramDir() + QStringLiteral("/eng.lng")));
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const LanguageFile language = LanguageFile::Load(QStringLiteral(VARNOK_ENG_LNG));

    TSplash splash;
    auto form = StartWindow({}, &splash);
    QVERIFY(form->IsEnglish());
    QVERIFY(Dialogs::TakeShown().isEmpty());

    // Each key is traced to the widget that shows it. Hints come from tooltips, or from the browse
    // button of a DirectoryEdit. An empty component path means the window title. Items are joined
    // with ^. Otherwise the key is tried as an action, then a button, a group box and a label.
    for (const CaptionKey& key : CaptionKeys()) {
        const QString value = language.Value(key.section, key.key);
        QVERIFY2(!value.isEmpty(), qPrintable(key.key));
        QWidget* root = key.section == QLatin1String("TSplash") ? static_cast<QWidget*>(&splash) : form.get();
        QString shown;
        // The last segment of the component path names the object: "RzToolbar1.RzToolButton4"
        // gives "RzToolButton4".
        const QString name = key.componentPath.section(QLatin1Char('.'), -1);
        if (key.isHint) {
            auto* widget = root->findChild<QWidget*>(name);
            QVERIFY2(widget, qPrintable(name));
            auto* edit = qobject_cast<DirectoryEdit*>(widget);
            shown = edit ? edit->BrowseButton()->toolTip() : widget->toolTip();
        } else if (key.componentPath.isEmpty()) {
            shown = root->windowTitle();
        } else if (key.componentPath.startsWith(QLatin1String("RzListView1.Columns."))) {
            // A column name such as "(1)" loses its brackets: mid(1, 3 - 2) gives "1", the
            // header's index.
            shown = form->RzListView1->headerItem()->text(name.mid(1, name.size() - 2).toInt());
        } else if (key.isItems) {
            auto* group = root->findChild<RadioGroup*>(name);
            QVERIFY2(group, qPrintable(name));
            QStringList items;
            for (int i = 0; i < group->ItemCount(); ++i) items.append(group->ItemText(i));
            shown = items.join(QLatin1Char('^'));
        } else if (auto* action = root->findChild<QAction*>(name)) {
            shown = action->text();
        } else if (auto* button = root->findChild<QAbstractButton*>(name)) {
            shown = button->text();
        } else if (auto* box = root->findChild<QGroupBox*>(name)) {
            shown = box->title();
        } else if (auto* label = root->findChild<QLabel*>(name)) {
            shown = label->text();
        } else {
            QFAIL(qPrintable(QStringLiteral("no component for ") + key.key));
        }
        QCOMPARE(shown, value);
        if (!key.isItems && key.componentPath != QString() && key.builtInCaption != value)
            QVERIFY(shown != key.builtInCaption);
    }
}

VARNOK_WINDOW_TEST(StartupTest)
// Logout or `kill` ends the real program through its ordinary shutdown, which stores the output
// folder (here gaining the "/" it got at start).
void StartupTest::terminationSignalClosesAndSaves_data()
{
    // Each row sends one of three signals: SIGTERM, SIGINT or SIGHUP.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The real program runs as a child process with a folder already stored. After the signal it must
// leave through its normal shutdown, and shutdown writes the folder back with its slash.
void StartupTest::terminationSignalClosesAndSaves()
{
    QFETCH(int, signal);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);

    QProcess program;
    // The child's error output goes straight to the test's own, so its complaints show up in the
    // log.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VARNOK_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // The window is up once it takes a path from another process.
    bool up = false;
    // At most 200 sends, 50 ms apart. A send counts only when the command-line tool exits normally
    // with code 0, which shows the window is up and listening.
    for (int attempt = 0; attempt < 200 && !up; ++attempt) {
        QProcess send;
        send.start(QStringLiteral(VARNOK_CLI_PATH), {QStringLiteral("send"), out});
        QVERIFY(send.waitForFinished(10000));
        up = send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
        if (!up) QThread::msleep(50);
    }
    QVERIFY2(up, "the program never listened for paths");

    // The signal goes to the child's process id. Anything but a normal exit with code 0 within 20
    // s fails the test.
    QVERIFY(::kill(static_cast<pid_t>(program.processId()), signal) == 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // When the check fails, the settings file's whole content is the failure text.
    QVERIFY2(
        env.SettingsFileContent().contains(QFile::encodeName(QStringLiteral("Directory=") + out + QLatin1Char('/'))),
        env.SettingsFileContent().constData());
}

#include "StartupTest.moc"
