// The list's context menu, copy/move in step, the no-folders box, stacking, favourites, the
// output-folder dialog, the empty-folder cleanup, the error guard and shutdown.

#include "AppTestSupport.h"
#include "ScopedEnv.h"

#include "app/Controls.h"
#include "epub/MetadataErrorHook.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include "app/Splash.h"
#include <QRadioButton>
#include <QDirIterator>
#include <QTest>
#include <QTimer>
#include <unistd.h>
#include <QToolButton>
#include <QTreeWidget>

// Each slot builds its own AppTestEnv and window. A slot with a _data partner runs once for each
// row that partner adds, with the columns taken through QFETCH.
class ActionsTest : public QObject {
    Q_OBJECT

private slots:
    void contextMenuShowsFiles();
    void onlyThePathIsEditedInPlace_data();
    void onlyThePathIsEditedInPlace();
    void copyAndMoveStayInStep();
    void undoLastPassFromTheMenu();
    void undoKeepsChangedAndOrphanedCopies();
    void passWithoutJournalSaysSo();
    void noFoldersDisablesLevels();
    void stackingSwitch();
    void favouritesAddChooseAndSave();
    void folderDialogSetsOutputDir_data();
    void folderDialogSetsOutputDir();
    void cleanupConfirmation_data();
    void cleanupConfirmation();
    void guardShowsErrorsAndGoesOn();
    void readerErrorsGoToMessageBox();
    void shutdownWritesSettings_data();
    void shutdownWritesSettings();
    void registrationButtons();
    void registrationButtonsShowNonzeroCodes_data();
    void registrationButtonsShowNonzeroCodes();
    void registrationRefusesAForeignPrefixInTheWindowsLanguage_data();
    void registrationRefusesAForeignPrefixInTheWindowsLanguage();
    void closingTheWindowStopsThePass();
    void openSplashDoesNotKeepProgramAlive();
};

void ActionsTest::contextMenuShowsFiles()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    fixtures::BookSpec spec;
    spec.title = QStringLiteral("T");
    spec.creator = QStringLiteral("A");
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), spec);
    auto form = StartWindow({book});
    // A second row is added after start. It stays waiting and is taken out of the tree before the
    // pass, so only a.epub is filed.
    form->AddFileToList(env.MakeBook(QStringLiteral("in/waiting.epub")));

    // No row selected: nothing at all.
    SelectRow(*form, -1);
    // With no row selected, neither action reaches the file manager or shows a dialog.
    form->Filemegnyits1->trigger();
    form->teszt1->trigger();
    QVERIFY(env.shownInFileManager.isEmpty());
    QVERIFY(Dialogs::TakeShown().isEmpty());

    // A row not handled yet: the source can be shown, the copy cannot.
    SelectRow(*form, 0);
    form->Filemegnyits1->trigger();
    QCOMPARE(env.shownInFileManager, QStringList{book});
    form->teszt1->trigger();
    // The copy action on an unfiled row shows a message instead of opening anything, so only the
    // source has been shown so far.
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("A file még nem került másolásra"));
    QCOMPARE(env.shownInFileManager.size(), 1);

    // After a copy the copied book is shown.
    form->RzListView1->takeTopLevelItem(1);
    form->RzToolButton1->click();
    form->teszt1->trigger();
    // The expected path follows the book's creator "A" and title "T": the folder "A", holding "A -
    // T.epub".
    QCOMPARE(env.shownInFileManager.value(1), out + QStringLiteral("/A/A - T.epub"));

    // "Lista törlése" empties the list and leaves the status bar alone.
    const QString status = form->RzStatusPane2->text();
    form->Listatrlse1->trigger();
    QCOMPARE(form->RzListView1->topLevelItemCount(), 0);
    QCOMPARE(form->RzStatusPane2->text(), status);
}

void ActionsTest::onlyThePathIsEditedInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("byKey");  // F2, else a second click on the selected cell
    QTest::addColumn<bool>("edits");
    QTest::newRow("path, F2") << 0 << true << true;
    QTest::newRow("path, second click") << 0 << false << true;
    QTest::newRow("status, F2") << 1 << true << false;
    QTest::newRow("status, second click") << 1 << false << false;
    QTest::newRow("output, F2") << 2 << true << false;
    QTest::newRow("output, second click") << 2 << false << false;
}

// The status and the output column are the program's report of a row; what "Átmasolt file
// megnyitasa" opens must not be typed in by hand.
void ActionsTest::onlyThePathIsEditedInPlace()
{
    QFETCH(int, column);
    QFETCH(bool, byKey);
    QFETCH(bool, edits);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow({env.MakeBook(QStringLiteral("in/a.epub"))});
    form->RzToolButton1->click();
    // The pass runs first, so the status and output columns hold the program's own text, which the
    // non-path rows must protect.
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    // Widening the first two columns keeps each cell's centre inside the viewport, so the click
    // lands on the column the row names.
    form->RzListView1->setColumnWidth(0, 200);
    form->RzListView1->setColumnWidth(1, 200);
    // Mouse clicks and visualRect need a mapped window, so the test waits until it is exposed.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QTreeWidget* view = form->RzListView1;
    const QModelIndex cell = view->model()->index(0, column);
    const QPoint at = view->visualRect(cell).center();
    // The first click selects the cell and makes it current; the second action must come as a
    // separate event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(view->currentIndex(), cell);
    if (byKey) {
        QTest::keyClick(view, Qt::Key_F2);
    } else {
        // The wait before the second click stops the two clicks from being taken as a double
        // click. The wait after gives a delayed edit trigger time to open its editor before
        // indexWidget is checked.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
    // An open in-place editor shows up as the cell's index widget.
    QCOMPARE(view->indexWidget(cell) != nullptr, edits);
    if (edits) return;
    // Typing goes nowhere: the row's texts stay the program's.
    const QString output = RowOutput(*form, 0);
    // For the status and output columns, the typed text and Return must change neither text.
    QTest::keyClicks(view, QStringLiteral("typed"));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(RowOutput(*form, 0), output);
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
}

namespace {

// Creators alternate by i % 2, so with three books, books 0 and 2 share "Író 0" and book 1 gets
// "Író 1", giving two author folders.
fixtures::BookSpec TitledBook(int i)
{
    fixtures::BookSpec spec;
    spec.title = QStringLiteral("Title %1").arg(i);
    spec.creator = QStringLiteral("Író %1").arg(i % 2);
    return spec;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a missing book no longer matches its
    // saved non-empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A move pass taken back from the context menu: asked first, then every book is where it was
// and the folders the pass made are gone.
void ActionsTest::undoLastPassFromTheMenu()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow();

    // Nothing filed yet: nothing to take back.
    form->Visszavons1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("Nincs visszavonható művelet"));

    QStringList books;
    QList<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        // Each book lives in its own subfolder, and its bytes are kept so it can be compared byte
        // for byte after the undo.
        books.append(env.MakeBook(QStringLiteral("in/sub%1/b%1.epub").arg(i), TitledBook(i)));
        contents.append(Bytes(books.last()));
        form->AddFileToList(books.last());
    }
    // thelyezs2 makes this a move pass, which is why every source is checked to be gone
    // afterwards.
    form->thelyezs2->trigger();
    form->RzToolButton1->click();
    for (int row = 0; row < 3; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
    for (const QString& book : books) QVERIFY(!QFileInfo::exists(book));
    // This drops the dialogs the pass showed, so the counts below see only those of the undo.
    Dialogs::TakeShown();

    // The question names the number of books and the move; refusing changes nothing.
    Dialogs::QueueTaskAnswer(Dialogs::kNo);
    form->Visszavons1->trigger();
    QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].instruction, QStringLiteral("Utolsó művelet visszavonása"));
    QCOMPARE(shown[0].text, QStringLiteral("Visszavonod 3 könyv áthelyezését?"));
    for (const QString& book : books) QVERIFY(!QFileInfo::exists(book));

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    shown = Dialogs::TakeShown();
    // On a yes, two dialogs appear: the question, then the message with the number taken back.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, Dialogs::Kind::Message);
    QCOMPARE(shown[1].text, QStringLiteral("Visszavonva: 3"));
    for (int i = 0; i < 3; ++i) QCOMPARE(Bytes(books[i]), contents[i]);
    QVERIFY(QDir(out).isEmpty());  // the author folders the pass made are gone

    // Taken back once: there is nothing left to take back.
    form->Visszavons1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("Nincs visszavonható művelet"));
}

// Taking back a copy pass deletes only copies that still match their sources.
void ActionsTest::undoKeepsChangedAndOrphanedCopies()
{
    AppTestEnv env;
    // An empty eng.lng in the program folder makes the window speak English, as the expected texts
    // below show.
    QFile language(env.ProgramDir() + QStringLiteral("/eng.lng"));
    QVERIFY(language.open(QIODevice::WriteOnly));
    language.close();
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow();
    QStringList books;
    for (int i = 0; i < 3; ++i) {
        books.append(env.MakeBook(QStringLiteral("in/b%1.epub").arg(i), TitledBook(i)));
        form->AddFileToList(books.last());
    }
    form->RzToolButton1->click();
    QStringList copies;
    for (int row = 0; row < 3; ++row) copies.append(RowOutput(*form, row));
    // Appending to the first copy makes it differ from its source.
    QFile changed(copies[0]);
    QVERIFY(changed.open(QIODevice::Append));
    changed.write("changed");
    changed.close();
    // Removing source 1 leaves its copy as the only one.
    QVERIFY(QFile::remove(books[1]));  // the copy is now the only one
    Dialogs::TakeShown();

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Take back the copies of 3 books?"));
    QCOMPARE(shown[1].icon, Dialogs::Icon::Warning);
    // The message gives the two counts, then one line per kept copy in row order, joined with
    // "\n".
    QCOMPARE(shown[1].text, QStringList({QStringLiteral("Taken back: 1"), QStringLiteral("Stayed: 2"),
                                         QFileInfo(copies[0]).fileName() + QStringLiteral(": kept: the copy differs from its source"),
                                         QFileInfo(copies[1]).fileName() + QStringLiteral(": kept: its source is gone")})
                                .join(QLatin1Char('\n')));
    QVERIFY(QFileInfo::exists(copies[0]));
    QVERIFY(QFileInfo::exists(copies[1]));
    // Only the third copy, unchanged and with its source still present, is deleted.
    QVERIFY(!QFileInfo::exists(copies[2]));
    QVERIFY(QFileInfo::exists(books[2]));  // a source is never touched
}

// A journal that cannot be written stops nothing; the window says that the pass cannot be undone.
void ActionsTest::passWithoutJournalSaysSo()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    // A plain file stands where the state folder should be, so no journal folder can be made below
    // it.
    const QString stateFile = env.MakeFile(QStringLiteral("state-file"), "not a folder");
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFile));
    auto form = StartWindow({env.MakeBook(QStringLiteral("in/a.epub"), TitledBook(1))});
    // This drops any dialogs shown at start, leaving only the pass's warning to count.
    Dialogs::TakeShown();

    form->RzToolButton1->click();

    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QVERIFY(QFileInfo(RowOutput(*form, 0)).isFile());
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Warning);
    // The warning has a fixed opening and a non-empty reason after it, which the next check
    // requires.
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Ez a művelet nem vonható vissza: ")), qPrintable(shown[0].text));
    QVERIFY(shown[0].text.size() > QStringLiteral("Ez a művelet nem vonható vissza: ").size());
    // The status bar still reports a finished pass, because the missing journal stops nothing.
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
}

void ActionsTest::copyAndMoveStayInStep()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    // Each step is an action and the radio index expected after it. The loop checks after every
    // step that the radio group and both menu items agree, whichever side changed.
    const struct {
        std::function<void()> act;
        int index;
    } steps[] = {
        {[&] { form->RzRadioGroup3->Item(1)->click(); }, 1},
        {[&] { form->RzRadioGroup3->Item(0)->click(); }, 0},
        {[&] { form->thelyezs2->trigger(); }, 1},
        {[&] { form->Msols2->trigger(); }, 0},
    };
    for (const auto& step : steps) {
        step.act();
        QCOMPARE(form->RzRadioGroup3->ItemIndex(), step.index);
        QCOMPARE(form->Msols2->isChecked(), step.index == 0);
        QCOMPARE(form->thelyezs2->isChecked(), step.index == 1);
    }
}

void ActionsTest::noFoldersDisablesLevels()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    form->chksorozat->setChecked(true);
    const QList<QCheckBox*> levels{form->chknyelv, form->chkszerzo, form->chkkonvcimmappa, form->chksorozat};
    // These ticks are expected both while the boxes are disabled and after they are enabled again:
    // chknone changes only whether they can be used, never their ticks.
    const QList<bool> ticks{false, true, false, true};

    form->chknone->click();
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY(!levels[i]->isEnabled());
        QCOMPARE(levels[i]->isChecked(), ticks[i]);
    }
    // The second click unticks chknone again, which enables all four boxes.
    form->chknone->click();
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY(levels[i]->isEnabled());
        QCOMPARE(levels[i]->isChecked(), ticks[i]);
    }
}

void ActionsTest::stackingSwitch()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Size and highlight colour are read before switching, to check that neither switch resizes
    // the window and that the unchecked button returns to the highlight colour.
    const QSize size = form->size();
    const QColor highlight = form->palette().color(QPalette::Highlight);

    // RzToolButton8 and RzToolButton7 act as a pair: the checked one's text turns red and the
    // other's goes back to highlight. Changing window flags hides a widget in Qt, which is why
    // visibility is checked after each switch.
    form->RzToolButton8->click();
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->isVisible());
    QVERIFY(form->RzToolButton8->isChecked() && !form->RzToolButton7->isChecked());
    QCOMPARE(form->RzToolButton8->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(form->RzToolButton7->palette().color(QPalette::ButtonText), highlight);
    QCOMPARE(form->size(), size);

    form->RzToolButton7->click();
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->isVisible());
    QCOMPARE(form->RzToolButton7->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(form->RzToolButton8->palette().color(QPalette::ButtonText), highlight);
    QCOMPARE(form->size(), size);
}

void ActionsTest::favouritesAddChooseAndSave()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString books = env.MakeDir(QStringLiteral("Books"));
    auto form = StartWindow();

    const struct {
        QString text;
        int itemsAfter;
    } adds[] = {
        {books, 1},
        {books.toUpper(), 1},                  // differs in letter case only
        {books + QStringLiteral("/"), 2},      // a different text
        {QString(), 3},                        // an empty item
        {QString(), 3},                        // ... only once
        {env.Root() + QStringLiteral("/missing"), 4},  // not checked for existence
    };
    // Each add leaves the combo with no current item, and the count shows which texts were taken
    // as new.
    for (const auto& add : adds) {
        form->JvDirectoryEdit1->SetText(add.text);
        form->Button1->click();
        QCOMPARE(form->ComboBox1->count(), add.itemsAfter);
        // Adding chooses nothing, not even the first item of an empty list.
        QCOMPARE(form->ComboBox1->currentIndex(), -1);
    }
    // Favourites are only listed; the output folder keeps its stored value, in the form ending
    // with "/".
    QCOMPARE(form->OutputDir(), out + QStringLiteral("/"));

    // Choosing an existing folder puts it into the edit; the others change nothing.
    form->JvDirectoryEdit1->SetText(QStringLiteral("typed"));
    const struct {
        int index;
        QString editAfter;
    } choices[] = {{3, QStringLiteral("typed")}, {5, QStringLiteral("typed")}, {0, books}};
    for (const auto& choice : choices) {
        form->ComboBox1->setCurrentIndex(choice.index);
        emit form->ComboBox1->activated(choice.index);
        QCOMPARE(form->JvDirectoryEdit1->Text(), choice.editAfter);
    }
    QCOMPARE(form->OutputDir(), out + QStringLiteral("/"));  // only the folder dialog changes it

    // FormDestroy writes the favourites and settings, as happens at shutdown.
    form->FormDestroy();
    QFile file(env.DataDir() + QStringLiteral("directory.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Items are saved in list order with CRLF after each one, the empty item as an empty line.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             books + QStringLiteral("\r\n") + books + QStringLiteral("/\r\n\r\n") + env.Root() +
                 QStringLiteral("/missing\r\n"));
    // The chosen favourite is the output folder of the next start.
    QVERIFY(env.SettingsFileContent().contains("Directory=" + books.toUtf8() + "\r\n"));
}

void ActionsTest::folderDialogSetsOutputDir_data()
{
    QTest::addColumn<QString>("editText");    // relative to the root; "-" for a missing folder
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("editAfter");
    QTest::newRow("chosen") << "out" << true << "out" << "picked/" << "picked";
    QTest::newRow("cancelled: the start folder") << "fav" << false << "fav" << "fav/" << "fav";
    QTest::newRow("cancelled on a missing folder: the root") << "-" << false << "/" << "/" << "-";
}

void ActionsTest::folderDialogSetsOutputDir()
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
    // full maps "/" to itself, "-" to a folder that does not exist, and anything else to the same
    // name below the test root.
    auto full = [&](const QString& relative) {
        if (relative == QLatin1String("/")) return relative;
        if (relative == QLatin1String("-")) return env.Root() + QStringLiteral("/gone");
        return env.Root() + QLatin1Char('/') + relative;
    };

    form->JvDirectoryEdit1->SetText(full(editText));
    // An empty answer stands for cancelling the folder dialog.
    Dialogs::QueueFolderAnswer(choose ? picked : QString());
    form->JvDirectoryEdit1->BrowseButton()->click();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    // The dialog starts at the edit's folder when that exists, otherwise at "/". On a cancel, the
    // output folder becomes that start folder, while the edit keeps its text: for "-", the output
    // is "/" and the edit still names the missing folder.
    QCOMPARE(shown[0].startFolder, full(startFolder));
    QCOMPARE(form->OutputDir(), outputDir == QLatin1String("/") ? outputDir : full(outputDir));
    QCOMPARE(form->JvDirectoryEdit1->Text(), full(editAfter));
}

void ActionsTest::cleanupConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removes");
    // The answer values go to QueueTaskAnswer as the dialog's result; only the first row is
    // expected to remove anything.
    QTest::newRow("Törlés") << 6 << true;
    QTest::newRow("Mégse") << 7 << false;
    QTest::newRow("closed without a choice") << int(Dialogs::kClosed) << false;
}

void ActionsTest::cleanupConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, removes);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    // This builds nested empty folders, a folder kept by a book, and an empty folder inside that
    // kept folder.
    env.MakeDir(QStringLiteral("out/empty/deeper"));
    env.MakeFile(QStringLiteral("out/kept/book.epub"), "x");
    env.MakeDir(QStringLiteral("out/kept/empty"));
    auto form = StartWindow();

    Dialogs::QueueTaskAnswer(answer);
    form->RzToolButton4->click();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown[0].kind, Dialogs::Kind::Task);
    QCOMPARE(shown[0].instruction, QStringLiteral("Törlés jováhagyása"));
    // The question names the output folder in its "/"-ended form.
    QCOMPARE(shown[0].text, QStringLiteral("Törlöd az üres könyvtárakat ebböl a mappábol ") + out + QStringLiteral("/"));
    QCOMPARE(shown[0].icon, Dialogs::Icon::Information);
    QCOMPARE(shown[0].buttons.size(), 2);
    QCOMPARE(shown[0].buttons[0].text, QStringLiteral("Törlés"));
    QCOMPARE(shown[0].buttons[0].result, Dialogs::kYes);
    QCOMPARE(shown[0].buttons[1].text, QStringLiteral("Mégse"));
    QCOMPARE(shown[0].buttons[1].result, Dialogs::kNo);

    // Both the nested empty tree and the empty folder beside the book go, but never the book or
    // the folder that holds it.
    QCOMPARE(QFileInfo::exists(out + QStringLiteral("/empty")), !removes);
    QCOMPARE(QFileInfo::exists(out + QStringLiteral("/kept/empty")), !removes);
    QVERIFY(QFileInfo(out + QStringLiteral("/kept/book.epub")).isFile());
    // The closing message appears only when something was removed.
    QCOMPARE(shown.size(), removes ? 2 : 1);
    if (removes) QCOMPARE(shown[1].text, QStringLiteral("Kész"));
}

void ActionsTest::guardShowsErrorsAndGoesOn()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeDir(QStringLiteral("out/empty"));
    auto form = StartWindow();

    // An empty or relative folder field is refused before anything is removed; the error is
    // shown and the window goes on.
    for (const QString& text : {QString(), QStringLiteral("out")}) {
        form->JvDirectoryEdit1->SetText(text);
        Dialogs::QueueTaskAnswer(Dialogs::kYes);
        form->RzToolButton4->click();
        const QList<Dialogs::Request> shown = Dialogs::TakeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, Dialogs::Kind::Message);
        QCOMPARE(shown[1].icon, Dialogs::Icon::Error);
        QVERIFY(!shown[1].text.isEmpty());
        QVERIFY(QFileInfo(out + QStringLiteral("/empty")).isDir());
    }
    // A valid absolute folder afterwards still cleans up and shows the closing message, showing
    // that the window went on after the errors.
    form->JvDirectoryEdit1->SetText(out);
    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->RzToolButton4->click();
    QCOMPARE(Dialogs::TakeShown().value(1).text, QStringLiteral("Kész"));
}

void ActionsTest::readerErrorsGoToMessageBox()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    // ReportMetadataError is called directly, as a reader would call it. The box joins a fixed
    // first line and the reported text with CRLF.
    ReportMetadataError(QStringLiteral("broken metadata"));
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Hiba\r\nbroken metadata"));
}

void ActionsTest::shutdownWritesSettings_data()
{
    QTest::addColumn<QString>("typed");   // relative to the root
    QTest::addColumn<QString>("stored");  // relative to the root
    QTest::newRow("existing folder, stored as typed") << "other" << "other";
    QTest::newRow("missing folder, output folder kept") << "nowhere" << "out/";
}

void ActionsTest::shutdownWritesSettings()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.MakeDir(QStringLiteral("other"));
    // The data folder is made so the settings file can exist before the window starts.
    QDir().mkpath(env.DataDir());
    {
        QFile file(env.DataDir() + QStringLiteral("varnok.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds a comment, an unrelated section and the output folder; after shutdown,
        // everything except the Directory value must stay byte for byte.
        file.write("; kept\r\n[other]\r\nkey = value\r\n\r\n[kimeneti_mappa]\r\nDirectory=" + out.toUtf8() + "\r\n");
    }
    auto form = StartWindow();
    // An existing folder is stored as typed. A missing one leaves Directory at the earlier output
    // folder, in its "/"-ended form.
    form->JvDirectoryEdit1->SetText(env.Root() + QLatin1Char('/') + typed);
    form->FormDestroy();
    QCOMPARE(env.SettingsFileContent(),
             "; kept\r\n[other]\r\nkey = value\r\n\r\n[kimeneti_mappa]\r\nDirectory=" +
                 (env.Root() + QLatin1Char('/') + stored).toUtf8() + "\r\n");
}

// With root rights the action runs in this process and writes the file-manager entries below the
// data prefix; without them a second copy would ask for a password, which a test cannot answer.
void ActionsTest::registrationButtons()
{
    // The prefix belongs to whoever runs the test, so the entries are written in process.
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString prefix = env.MakeDir(QStringLiteral("share"));
    // ScopedEnv restores the variable when the test ends, so later tests see the usual prefix.
    const fixtures::ScopedEnv ownPrefix("VARNOK_SHELL_PREFIX", prefix);
    // This routes the buttons to ShellMenuAction in this process.
    OnElevateProc = ShellMenuAction;  // as main() does before anything else
    auto form = StartWindow();
    // Lists the menu-entry files below the prefix, searching subfolders, by the two entry patterns
    // only.
    auto entries = [&] {
        QStringList files;
        // The menu entries themselves; caches that desktop tools rebuild may stay.
        QDirIterator it(prefix, {QStringLiteral("*.desktop"), QStringLiteral("*.nemo_action")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        return files;
    };

    // Registering shows no dialog and writes at least one entry carrying the menu caption.
    form->RzToolButton5->click();
    QVERIFY(Dialogs::TakeShown().isEmpty());
    const QStringList written = entries();
    QVERIFY(!written.isEmpty());
    bool namesCaption = false;
    for (const QString& path : written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        namesCaption = namesCaption || QString::fromUtf8(file.readAll()).contains(QStringLiteral("Gyüjtö könyvtárba másolás ..."));
    }
    QVERIFY(namesCaption);

    // Unregistering removes every entry that registering wrote.
    form->RzToolButton6->click();
    QVERIFY(Dialogs::TakeShown().isEmpty());
    QCOMPARE(entries(), QStringList{});
}

namespace {

// Globals that RecordingAction writes and each slot resets before clicking, since they would
// otherwise carry over between data rows.
QStringList g_actionParams;
quint32 g_actionResult = 0;

quint32 RecordingAction(const QString& params)
{
    g_actionParams.append(params);
    return g_actionResult;
}

}  // namespace

void ActionsTest::registrationButtonsShowNonzeroCodes_data()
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

// The buttons hand their switch to the launcher; a nonzero result is shown as the system error.
void ActionsTest::registrationButtonsShowNonzeroCodes()
{
    QFETCH(bool, registerButton);
    QFETCH(quint32, result);
    QFETCH(QString, shown);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // A prefix of the user's own: the action runs in process, with or without root rights.
    const fixtures::ScopedEnv ownPrefix("VARNOK_SHELL_PREFIX", env.MakeDir(QStringLiteral("share")));
    // The guard is made before the hook is set, so the hook is cleared even when a failed QCOMPARE
    // returns early.
    auto restore = qScopeGuard([] { SetInProcessShellActionForTesting(nullptr); });
    SetInProcessShellActionForTesting(RecordingAction);
    g_actionParams.clear();
    g_actionResult = result;
    auto form = StartWindow();

    (registerButton ? form->RzToolButton5 : form->RzToolButton6)->click();
    // Exactly one call reaches the action, carrying the switch for the button that was clicked.
    QCOMPARE(g_actionParams, QStringList{registerButton ? QStringLiteral("/register_global_file_associations")
                                                        : QStringLiteral("/unregister_global_file_associations")});
    const QList<Dialogs::Request> boxes = Dialogs::TakeShown();
    // A zero result shows nothing; a nonzero one shows a single error box whose text the row
    // gives.
    if (shown.isEmpty()) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, shown);
        QCOMPARE(boxes[0].icon, Dialogs::Icon::Error);
    }
}

void ActionsTest::registrationRefusesAForeignPrefixInTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("shown");
    const QString prefix = QStringLiteral("/varnok-test-no-such-folder/share");
    QTest::newRow("Hungarian") << false
                               << QStringLiteral("A helyi menü bejegyzései nem írhatók ide: %1 (VARNOK_SHELL_PREFIX): ez a "
                                                 "mappa egy másik felhasználóé, emelt jogokkal pedig a bejegyzések a "
                                                 "/usr/local/share alá kerülnének. Semmi sem változott.")
                                      .arg(prefix);
    QTest::newRow("English") << true
                             << QStringLiteral("The context-menu entries cannot be written below %1 (VARNOK_SHELL_PREFIX): "
                                               "that folder belongs to another user, and with raised rights the entries "
                                               "would go below /usr/local/share instead. Nothing was changed.")
                                    .arg(prefix);
}

// A prefix from the environment that belongs to someone else is refused before anything runs, in
// the window's language.
void ActionsTest::registrationRefusesAForeignPrefixInTheWindowsLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, shown);
    AppTestEnv env;
    if (english) {
        QFile language(env.ProgramDir() + QStringLiteral("/eng.lng"));
        QVERIFY(language.open(QIODevice::WriteOnly));
    }
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // Its nearest existing folder is the root folder, which is never an unprivileged user's.
    const QString foreign = QStringLiteral("/varnok-test-no-such-folder/share");
    QVERIFY(!QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));
    const fixtures::ScopedEnv foreignPrefix("VARNOK_SHELL_PREFIX", foreign);
    // Pointed at /bin/false, so a request for raised rights, if one were made, fails at once
    // instead of waiting for a password.
    const fixtures::ScopedEnv noPassword(kPkexecEnvVar, QStringLiteral("/bin/false"));  // were it asked
    auto restore = qScopeGuard([] { SetInProcessShellActionForTesting(nullptr); });
    SetInProcessShellActionForTesting(RecordingAction);
    g_actionParams.clear();
    auto form = StartWindow();

    for (QToolButton* button : {form->RzToolButton5, form->RzToolButton6}) {
        {
            // Root writes any prefix; the refusal is for a desktop user, so the click runs as one.
            const bool root = ::geteuid() == 0;
            // When the test runs as root, it changes its effective user for the click. The guard
            // goes back to root at the end of the inner block, before the next button and the
            // checks, and aborts the test run if it cannot.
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
    // RecordingAction was never reached, so both refusals came before the action ran.
    QCOMPARE(g_actionParams, QStringList{});
    // Nothing was created below the refused prefix.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));
}

void ActionsTest::closingTheWindowStopsThePass()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    // Three books by the same creator are made in one folder, and the window is started on that
    // folder.
    for (int i = 0; i < 3; ++i) {
        fixtures::BookSpec spec;
        spec.title = QStringLiteral("T%1").arg(i);
        spec.creator = QStringLiteral("A");
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), spec);
    }
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->show();
    // The close is queued, so it runs the first time the pass lets events through; the checks
    // expect that to happen after one book.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    // An empty status means the second row was never handled.
    QCOMPARE(RowStatus(*form, 1), QString());
    QCOMPARE(QDir(out + QStringLiteral("/A")).entryList(QDir::Files).size(), 1);
}

void ActionsTest::openSplashDoesNotKeepProgramAlive()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // The splash lives on the stack and is passed to the window, then shown over it as during a
    // long search.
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
    // The close is queued before exec, so it runs inside the loop; exec returns 0 only when
    // closing the window ends the application.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QCOMPARE(QApplication::exec(), 0);
}

// QTEST_MAIN creates the application object and runs every slot, once per data row where a _data
// slot exists.
QTEST_MAIN(ActionsTest)
#include "ActionsTest.moc"
