#pragma once
// The main window TForm1: the toolbar, the output-folder box, the file list (the work queue of the
// organize run), the options box and the status bar; start-up and shutdown; file intake by drops,
// the folder button, the command line and the local server; the organize run; favourites; the
// empty-folder cleanup; the English captions of eng.lng.

#include "organize/FolderSearch.h"
#include "settings/Favourites.h"
#include "settings/Messages.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class DirectoryEdit;
class DropTarget;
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
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RadioGroup;
class TSplash;
class OrganizePass;
struct CaptionChange;
struct RowResult;
struct OrganizeOptions;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The image index of a row is kept under this role of its first column.
    static constexpr int kImageIndexRole = Qt::UserRole + 1;

    // startupSplash is the splash window of the entry sequence; its captions follow eng.lng.
    explicit TForm1(TSplash* startupSplash = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up sequence. False when it ended without a window: the first-start folder dialog
    // was cancelled. An error in a step is shown and skips the remaining steps.
    bool FormCreate(const QStringList& arguments);
    // The shutdown sequence: favourites, then the settings. Runs once.
    void FormDestroy();

    // The folder in which eng.lng is looked for: the program's own folder. Tests point it
    // elsewhere; an empty text restores the program's folder.
    static void SetProgramDirForTesting(const QString& folder);
    static QString ProgramDir();

    // ---- fields ----
    QString DataDir;
    QString OutputDir;
    bool IsEnglish = false;
    bool StopRequested = false;
    bool HasOutputDir() const { return !OutputDir.isEmpty(); }
    bool PassRunning() const { return m_passRunning; }
    bool ListeningForPaths() const;
    // The splash window that intake updates: the start-up one, later the one of a dropped folder.
    TSplash* Splash() const { return m_splash; }

    // ---- file intake ----
    void AddFileToList(const QString& path);
    void SearchFolder(const QString& folder);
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
    void chknoneClick();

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
    QGroupBox* RzGroupBox1;
    DirectoryEdit* JvDirectoryEdit1;
    QPushButton* Button1;
    QTreeWidget* RzListView1;
    QGroupBox* RzRadioGroup2;
    RadioGroup* RzRadioGroup1;
    QCheckBox* chknyelv;
    QCheckBox* chkszerzo;
    QCheckBox* chkkonvcimmappa;
    QCheckBox* chksorozat;
    QCheckBox* chknone;
    QLabel* Label1;
    QComboBox* ComboBox1;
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
    DropTarget* JvDragDrop1;

    // The favourites behind ComboBox1.
    const FavouritesStore& Favourites() const { return m_favourites; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class ListHost;

    void BuildToolbar();
    void BuildOutputBox(QWidget* parent);
    void BuildFileList(QWidget* parent);
    void BuildOptions(QWidget* parent);
    void BuildStatusBar();
    void BuildPopupMenu();
    void ConnectHandlers();

    bool FormCreateSteps(const QStringList& arguments);
    bool ChooseFirstOutputDir();
    void LoadLanguage(const QString& path);
    void ApplyCaption(const CaptionChange& change);
    void LoadFavourites();
    void PlaceAtLowerRight();
    void SetStaysOnTop(bool onTop);
    void ClearList();
    void SetRowImage(QTreeWidgetItem* item, int imageIndex);
    OrganizeOptions CurrentOptions() const;
    void ShowRowResult(int row, const RowResult& result, quint64 generation);
    void RunShellAction(const char* action);
    TSplash* DropSplash();
    QString Text(Msg msg) const;

    TSplash* m_startupSplash;
    QPointer<TSplash> m_dropSplash;
    TSplash* m_splash;
    FolderSearch JvSearchFiles1;
    FavouritesStore m_favourites;
    PathServer* m_pathServer;
    QButtonGroup* m_stackingGroup;
    QActionGroup* m_transferGroup;
    // Grows whenever the list is emptied, so that a pass can tell that its rows are gone.
    quint64 m_listGeneration = 0;
    bool m_passRunning = false;
    OrganizePass* m_runningPass = nullptr;  // while a pass runs: takes a newly chosen output folder
    bool m_destroyed = false;
    // Start-up placed the window; the frame's real size is known only once it is shown.
    bool m_placeAgainWhenShown = false;
};
