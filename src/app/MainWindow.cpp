/*
 * Builds the main window and hands its work to helper objects that share its widgets: FileList
 * wraps RzListView1, MetaColumns fills the metadata columns, FileIntake brings in books,
 * PassRunner runs a file or preview pass, and FavouritesBox manages the favourite folders. The
 * constructor builds all widgets first, then the helpers that are given them, and last starts the
 * path server, whose paths go through Guarded into intake. Handlers mostly forward to these
 * helpers. Filling the metadata columns pauses while a pass runs, and the cleanup and undo actions
 * do nothing while one runs.
 */
#include "app/MainWindow.h"

#include <algorithm>

#include "app/Captions.h"
#include "app/Controls.h"
#include "app/DetailsPane.h"
#include "app/Dialogs.h"
#include "app/FavouritesBox.h"
#include "app/FileIntake.h"
#include "app/Guard.h"
#include "app/ImageList.h"
#include "app/MetaColumns.h"
#include "app/PassRunner.h"
#include "app/PathServer.h"
#include "app/ShowFileInFolder.h"
#include "app/ToolbarActions.h"
#include "app/UndoLastPass.h"
#include "epub/MetadataErrorHook.h"
#include "organize/model/TargetPath.h"
#include "settings/LanguageFile.h"
#include "settings/AppData.h"
#include "settings/SettingsFile.h"
#include "shell/ShellMenus.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TForm1::TForm1(TSplash* startupSplash, QWidget* parent)
    : QMainWindow(parent),
      m_startupSplash(startupSplash),
      m_pathServer(new PathServer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(ImageList::AppIcon());
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    BuildToolbar();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildOutputBox(central);
    BuildFileList(central);
    BuildDetailsPane();
    BuildOptions(central);
    // These widgets come from the Build calls above; stretch 1 gives the splitter holding the list
    // all the height the window gains.
    layout->addWidget(RzGroupBox1);
    layout->addWidget(ListSplitter, 1);
    layout->addWidget(RzRadioGroup2);
    setCentralWidget(central);
    BuildStatusBar();
    BuildPopupMenu();
    ConnectHandlers();
    ApplyCaptions(this, BuiltInCaptionChanges(), QStringLiteral("TForm1"));
    // The helpers are made only after the Build calls, since they are given widgets those calls
    // create.
    m_list = std::make_unique<FileList>(RzListView1);
    m_metaColumns = new MetaColumns(*m_list, this);
    // Intake gets messages in the window's language through Text, and the start-up splash to
    // update.
    m_intake = std::make_unique<FileIntake>(
        *m_list, RzStatusPane1, [this](Msg msg) { return Text(msg); }, startupSplash);
    m_pass = std::make_unique<PassRunner>(*this, *m_list, StatusPanes());
    m_favourites = std::make_unique<FavouritesBox>(ComboBox1, JvDirectoryEdit1);

    // Placed at the screen's origin for now; showEvent places the window again once its frame is
    // known.
    resize(881, 452);
    move(0, 0);

    // Metadata errors are shown in a message box over this window; the destructor clears the hook
    // before the window goes.
    SetMetadataErrorHook([this](const QString& text) { Dialogs::Message(this, text); });
    connect(m_pathServer, &PathServer::PathReceived, this,
            [this](const QString& path) { Guarded(this, [&] { WMCopyData(path); }); });
    // Listening starts only after the handler is connected, so a path that arrives at once already
    // has a receiver.
    m_pathServer->Listen();
}

TForm1::~TForm1()
{
    // Before the list goes: emptying its model on the way out must not reach the columns' filler.
    delete m_metaColumns;
    m_metaColumns = nullptr;
    // With the hook empty, no later error reaches a window that is gone.
    SetMetadataErrorHook({});
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show, while the flag is set, places the window again.
    if (!m_placeAgainWhenShown) return;
    m_placeAgainWhenShown = false;
    // Before the first show the window manager's frame is not known yet; place the window again
    // with it, so that the frame's lower right corner meets the screen's.
    QTimer::singleShot(0, this, [this] { PlaceAtLowerRight(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A pass must not go on filing books behind a window that is gone: it ends after its row.
    RequestStop();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- state

void TForm1::SetOutputDir(const QString& folder)
{
    // The folder is stored in the form PathWithDelimiter gives, and the pass runner gets it in
    // that same form.
    m_outputDir = PathWithDelimiter(folder);
    m_pass->OutputDirChosen(m_outputDir);
}

bool TForm1::PassRunning() const
{
    return m_pass->Running();
}

bool TForm1::MetaColumnsFilling() const
{
    return m_metaColumns->Filling();
}

bool TForm1::ListeningForPaths() const
{
    return m_pathServer->Listening();
}

PassStatus TForm1::StatusPanes() const
{
    return PassStatus{RzProgressStatus1, RzStatusPane1, RzStatusPane2};
}

TSplash* TForm1::Splash() const
{
    return m_intake->Splash();
}

QString TForm1::ShownOutputFolder() const
{
    return JvDirectoryEdit1->Text();
}

// ---------------------------------------------------------------- the file list

void TForm1::Listatrlse1Click()
{
    // Clearing also bumps the list's generation, so a running pass can tell that its rows are
    // gone.
    m_list->Clear();
}

OrganizeOptions TForm1::CurrentOptions() const
{
    OrganizeOptions options;
    options.Rename = RenameModeOfIndex(RzRadioGroup1->ItemIndex());
    options.LanguageLevel = chknyelv->isChecked();
    options.AuthorLevel = chkszerzo->isChecked();
    options.SeriesLevel = chksorozat->isChecked();
    options.TitleLevel = chkkonvcimmappa->isChecked();
    options.NoFolders = chknone->isChecked();
    options.AsciiNames = chkascii->isChecked();
    // An index outside 0 to 2 is clamped: -1, with nothing chosen, becomes 0, and 5 would become
    // 2.
    options.OnClash = static_cast<ClashNaming>(std::clamp(cmbclash->currentIndex(), 0, 2));
    // Only index 1 of RzRadioGroup3 moves the books; every other index copies them.
    options.Move = RzRadioGroup3->ItemIndex() == 1;
    return options;
}

// ---------------------------------------------------------------- file intake

void TForm1::AddFileToList(const QString& path)
{
    m_intake->AddFile(path);
}
void TForm1::JvSearchFiles1FindFile(const QString& path)
{
    m_intake->Found(path);
}
void TForm1::JvDragDrop1Drop(const QStringList& paths)
{
    m_intake->Drop(paths);
}
void TForm1::RzToolButton3Click()
{
    m_intake->FolderButton();
}

void TForm1::WMCopyData(const QString& path)
{
    // The sender is another process; a relative path would be read against this window's
    // working folder instead of the sender's, so only full paths count.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return;
    // Intake holds a path that arrives during a folder search until the search ends.
    m_intake->Path(path);
}

// ---------------------------------------------------------------- the organize run

void TForm1::RzToolButton1Click()
{
    RunPass(PassRunner::Mode::File);
}
void TForm1::RzToolButton9Click()
{
    RunPass(PassRunner::Mode::Preview);
}

void TForm1::RunPass(PassRunner::Mode mode)
{
    // The pass reads every book itself; the columns go on filling when it is over.
    if (m_pass->Running()) return;
    // The guard resumes filling on every way out of RunPass, including when Start or
    // ApplyProblemFilter throws.
    m_metaColumns->SetPaused(true);
    auto resume = qScopeGuard([this] { m_metaColumns->SetPaused(false); });
    m_pass->Start(mode);
    // Runs after Start has returned.
    ApplyProblemFilter();
}
void TForm1::RzToolButton2Click()
{
    RequestStop();
}

// ---------------------------------------------------------------- toolbar

void TForm1::RzToolButton4Click()
{
    if (PassRunning()) return;  // see EventPump.h
    CleanUpEmptyFolders(this, JvDirectoryEdit1->Text(), m_isEnglish, StatusPanes());
}
void TForm1::RzToolButton5Click()
{
    RunRegistration(kRegisterSwitch, m_isEnglish);
    // A failure is shown by the guard around the handler; done, the user is told where to look.
    Dialogs::Message(this, Text(Msg::ShellEntriesAdded), Dialogs::Icon::Information);
}
void TForm1::RzToolButton6Click()
{
    RunRegistration(kUnregisterSwitch, m_isEnglish);
    Dialogs::Message(this, Text(Msg::ShellEntriesRemoved), Dialogs::Icon::Information);
}

void TForm1::SetStaysOnTop(bool onTop)
{
    // Nothing changes when the flag already matches, which avoids a needless hide and show.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool visible = isVisible();
    // Both are read before the flag changes, because the change hides the window.
    const QRect geometry = this->geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        // Changing the flag hides the window; it comes back where it was, as large as it was.
        setGeometry(geometry);
        show();
    }
}

void TForm1::RzToolButton7Click()
{
    SetStaysOnTop(true);
    RzToolButton7->setChecked(true);
    // The chosen button's caption turns red and the other's takes the highlight colour;
    // RzToolButton8Click does the mirror image.
    SetCaptionColour(RzToolButton7, Qt::red);
    SetCaptionColour(RzToolButton8, palette().color(QPalette::Highlight));
}

void TForm1::RzToolButton8Click()
{
    SetStaysOnTop(false);
    RzToolButton8->setChecked(true);
    SetCaptionColour(RzToolButton8, Qt::red);
    SetCaptionColour(RzToolButton7, palette().color(QPalette::Highlight));
}

// ---------------------------------------------------------------- list and option actions

QTreeWidgetItem* TForm1::ActionRow() const
{
    QTreeWidgetItem* item = RzListView1->currentItem();
    // The current item counts only while it is selected: after a ctrl-click deselects it, the row
    // actions do nothing.
    return item && item->isSelected() ? item : nullptr;
}

void TForm1::Filemegnyits1Click()
{
    if (QTreeWidgetItem* item = ActionRow()) ShowFileInFolder(item->text(FileList::SourceColumn));
}

void TForm1::teszt1Click()
{
    QTreeWidgetItem* item = ActionRow();
    if (!item) return;
    const QString output = item->text(FileList::OutputColumn);
    const QFileInfo info(output);
    // The output text must name an existing file, not a folder; an empty output or a missing file
    // gets the not-copied message instead.
    if (!output.isEmpty() && info.exists() && !info.isDir())
        ShowFileInFolder(output);
    else
        Dialogs::Message(this, Text(Msg::FileNotCopiedYet));
}

void TForm1::RzToolButton10Click()
{
    const bool shown = RzToolButton10->isChecked();
    DetailsPane1->setVisible(shown);
    if (shown) {
        QTreeWidgetItem* current = RzListView1->currentItem();
        // With no current row, the pane is given an empty path.
        DetailsPane1->ShowBook(current ? current->text(FileList::SourceColumn) : QString());
    }
    // The choice is saved in the data folder, whether the pane was shown or hidden.
    SaveDetailsPaneShown(m_dataDir, shown);
}

void TForm1::Visszavons1Click()
{
    if (PassRunning()) return;  // see EventPump.h
    UndoLastPass(this, m_isEnglish, *m_list, StatusPanes());
}

void TForm1::RzRadioGroup3Changing(int newIndex)
{
    // The group and the two menu entries mirror each other: index 0 checks Msols2 and index 1
    // checks thelyezs2; any other index leaves the menu as it is.
    RzRadioGroup3->SetItemIndex(newIndex);
    if (newIndex == 0) Msols2->setChecked(true);
    if (newIndex == 1) thelyezs2->setChecked(true);
}

void TForm1::Msols2Click()
{
    RzRadioGroup3->SetItemIndex(0);
    Msols2->setChecked(true);
}

void TForm1::thelyezs2Click()
{
    RzRadioGroup3->SetItemIndex(1);
    thelyezs2->setChecked(true);
}

void TForm1::chknoneClick()
{
    const bool levels = !chknone->isChecked();
    // With chknone checked the four level boxes are disabled but keep their ticks, which come back
    // into force when it is unchecked.
    for (QCheckBox* box : {chksorozat, chknyelv, chkkonvcimmappa, chkszerzo}) box->setEnabled(levels);
}

// ---------------------------------------------------------------- favourites and output folder

void TForm1::Button1Click()
{
    m_favourites->AddShown();
}
void TForm1::ComboBox1Change(int index)
{
    m_favourites->Choose(index);
}

void TForm1::JvDirectoryEdit1BeforeDialog()
{}

void TForm1::JvDirectoryEdit1AfterDialog(const QString& folder, bool chosen)
{
    // Only the folder text decides; an empty one changes nothing.
    Q_UNUSED(chosen);
    // A dialog that names no folder leaves the output folder as it was.
    if (!folder.isEmpty()) SetOutputDir(folder);
}
