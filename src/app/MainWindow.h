#pragma once
// The main window TForm1: the toolbar, the output-folder box, the file list (the work queue of the
// organize run), the options box and the status bar. Its handlers are short: each job lives in a
// file of its own (MainWindowWidgets.cpp builds the widgets, MainWindowStartup.cpp starts and
// shuts down, FileList holds the rows, FileIntake fills them, PassRunner files or previews the
// books, UndoLastPass takes a pass back, FavouritesBox, Captions, ToolbarActions); EventPump is
// the one place that lets events in.

#include "app/FileList.h"
#include "app/PassRunner.h"
#include "base/Messages.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class DetailsPane;
class DirectoryEdit;
class DropTarget;
class FavouritesBox;
class FileIntake;
class MetaColumns;
class PathServer;
class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RadioGroup;
class TSplash;
struct CaptionChange;

class TForm1 : public QMainWindow, public PassWindow {
    Q_OBJECT
public:
    // The image index of a row is kept under this role of its first column.
    static constexpr int kImageIndexRole = FileList::kImageIndexRole;

    // startupSplash is the splash window of the entry sequence; its captions follow eng.lng.
    explicit TForm1(TSplash* startupSplash = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up sequence. False when it ended without a window: the first-start folder dialog
    // was cancelled. An error in a step is shown and skips the remaining steps.
    bool FormCreate(const QStringList& arguments);
    // The shutdown sequence: favourites, then the settings. Runs once.
    void FormDestroy();

    // The folder taken as the program's when eng.lng is looked for (LanguageFilePath). Tests
    // point it elsewhere; an empty text restores the program's folder.
    static void SetProgramDirForTesting(const QString& folder);

    // ---- state ----
    const QString& DataDir() const { return m_dataDir; }
    // The output folder ends in "/" once one is chosen; empty while none is.
    const QString& OutputDir() const override { return m_outputDir; }
    bool HasOutputDir() const { return !m_outputDir.isEmpty(); }
    // Adds the final "/"; a running pass files the rows still to come into the new folder.
    void SetOutputDir(const QString& folder) override;
    QString ShownOutputFolder() const override;
    bool IsEnglish() const override { return m_isEnglish; }
    QString Text(Msg msg) const { return Message(msg, m_isEnglish); }
    bool StopRequested() const override { return m_stopRequested; }
    void RequestStop() { m_stopRequested = true; }
    void ClearStopRequest() override { m_stopRequested = false; }
    OrganizeOptions CurrentOptions() const override;
    QWidget* DialogParent() override { return this; }
    bool PassRunning() const;
    // The metadata columns are still being filled in the background.
    bool MetaColumnsFilling() const;
    bool ListeningForPaths() const;
    // The splash window that intake updates: the start-up one, later the one of a dropped folder.
    TSplash* Splash() const;

    // ---- file intake ----
    void AddFileToList(const QString& path);
    void JvSearchFiles1FindFile(const QString& path);
    void JvDragDrop1Drop(const QStringList& paths);
    void WMCopyData(const QString& path);

    // ---- event handlers ----
    void RzToolButton1Click();
    void RzToolButton2Click();
    void RzToolButton3Click();
    void RzToolButton4Click();
    void RzToolButton5Click();
    void RzToolButton6Click();
    void RzToolButton7Click();
    void RzToolButton8Click();
    void RzToolButton9Click();   // the preview
    void RzToolButton10Click();  // shows or hides the details pane
    void RzRadioGroup3Changing(int newIndex);
    void Button1Click();
    void ComboBox1Change(int index);
    void JvDirectoryEdit1BeforeDialog();
    void JvDirectoryEdit1AfterDialog(const QString& folder, bool chosen);
    void Listatrlse1Click();
    void Msols2Click();
    void thelyezs2Click();
    void Filemegnyits1Click();
    void teszt1Click();
    void Visszavons1Click();  // undo the last pass
    void chknoneClick();
    void Sortrlse1Click();       // removes the selected rows (the Delete key)
    void Csakhibs1Click();       // shows only the rows with problems, or every row again
    void Fjlokhozzadsa1Click();  // adds books picked in a file dialog

    // ---- controls ----
    QToolBar* RzToolbar1;
    QToolButton* RzToolButton1;
    QToolButton* RzToolButton2;
    QToolButton* RzToolButton3;
    RadioGroup* RzRadioGroup3;
    QToolButton* RzToolButton4;
    QToolButton* RzToolButton5;
    QToolButton* RzToolButton6;
    QToolButton* RzToolButton7;
    QToolButton* RzToolButton8;
    QToolButton* RzToolButton9;   // the preview: the pass as a dry run
    QToolButton* RzToolButton10;  // the details pane, shown while pressed
    QGroupBox* RzGroupBox1;
    DirectoryEdit* JvDirectoryEdit1;
    QPushButton* Button1;
    QSplitter* ListSplitter;  // the file list and the details pane beside it
    QTreeWidget* RzListView1;
    DetailsPane* DetailsPane1;
    QGroupBox* RzRadioGroup2;
    RadioGroup* RzRadioGroup1;
    QCheckBox* chknyelv;
    QCheckBox* chkszerzo;
    QCheckBox* chkkonvcimmappa;
    QCheckBox* chksorozat;
    QCheckBox* chknone;
    QCheckBox* chkascii;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* lblclash;     // what becomes of a different book whose name is taken
    QComboBox* cmbclash;  // its choices, in the order of ClashNaming
    QStatusBar* RzStatusBar1;
    QLabel* RzStatusPane1;
    QProgressBar* RzProgressStatus1;
    QLabel* RzStatusPane2;
    QMenu* PopupMenu2;
    QAction* Listatrlse1;
    QAction* N2;
    QAction* Msols2;
    QAction* thelyezs2;
    QAction* N1;
    QAction* Filemegnyits1;
    QAction* teszt1;
    QAction* N3;
    QAction* Visszavons1;
    QAction* N4;
    QAction* Sortrlse1;
    QAction* Csakhibs1;
    QMenu* PopupMenu3;  // the list's empty space: add books, add a folder, clear the list
    QAction* Fjlokhozzadsa1;
    QAction* Mappahozzadsa1;
    DropTarget* JvDragDrop1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildToolbar();
    void BuildOutputBox(QWidget* parent);
    void BuildFileList(QWidget* parent);
    void BuildDetailsPane();
    // The pass or the preview, with the metadata columns waiting meanwhile.
    void RunPass(PassRunner::Mode mode);
    // The row the list actions act on: the current row, when it is selected.
    QTreeWidgetItem* ActionRow() const;
    void BuildOptions(QWidget* parent);
    // The clash choices' texts, in the window's language.
    void FillClashChoices();
    void BuildStatusBar();
    void BuildPopupMenu();
    void BuildListActions();
    void ConnectHandlers();
    // With "only rows with problems" on, hides the rows that went well or wait untouched.
    void ApplyProblemFilter();

    bool FormCreateSteps(const QStringList& arguments);
    bool ChooseFirstOutputDir();
    // Switches to English and applies the captions when path names a language file (empty: none).
    void LoadLanguage(const QString& path);
    void PlaceAtLowerRight();
    // The status bar as a pass, an undo or the cleanup fills it.
    PassStatus StatusPanes() const;
    void SetStaysOnTop(bool onTop);

    TSplash* m_startupSplash;
    PathServer* m_pathServer;
    std::unique_ptr<FileList> m_list;
    std::unique_ptr<FileIntake> m_intake;
    std::unique_ptr<PassRunner> m_pass;
    std::unique_ptr<FavouritesBox> m_favourites;
    MetaColumns* m_metaColumns;
    QButtonGroup* m_stackingGroup;
    QActionGroup* m_transferGroup;
    QString m_dataDir;
    QString m_outputDir;
    bool m_isEnglish = false;
    bool m_stopRequested = false;
    bool m_destroyed = false;
    // Start-up placed the window; the frame's real size is known only once it is shown.
    bool m_placeAgainWhenShown = false;
    // The list's columns share its width once, when the window is first shown.
};
