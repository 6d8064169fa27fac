// The start-up and shutdown sequences of the main window, the English captions of eng.lng and
// the window's place on the screen.

#include "app/MainWindow.h"

#include "app/Captions.h"
#include "app/Controls.h"
#include "app/DetailsPane.h"
#include "app/Dialogs.h"
#include "app/FavouritesBox.h"
#include "app/FileIntake.h"
#include "app/Guard.h"
#include "app/Splash.h"
#include "settings/AppData.h"
#include "settings/LanguageFile.h"
#include "settings/OutputFolder.h"
#include "app/FileList.h"
#include "settings/SettingsFile.h"
#include "settings/AppData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

void TForm1::SetProgramDirForTesting(const QString& folder)
{
    SetLanguageProgramFolderForTesting(folder);
}

bool TForm1::FormCreate(const QStringList& arguments)
{
    bool goOn = true;
    Guarded(this, [&] { goOn = FormCreateSteps(arguments); });
    return goOn;
}

bool TForm1::FormCreateSteps(const QStringList& arguments)
{
    m_isEnglish = false;
    AppName = QStringLiteral("Varnok");
    m_dataDir = AppDataFolder();  // made when missing

    LoadLanguage(LanguageFilePath());
    FillClashChoices();

    // The window's own layout is not one of the program's settings proper: it is there from the
    // start, whatever follows.
    const bool detailsShown = LoadDetailsPaneShown(m_dataDir);
    m_list->SetColumnWidths(LoadColumnWidths(m_dataDir, FileList::ColumnCount));
    RzToolButton10->setChecked(detailsShown);
    DetailsPane1->setVisible(detailsShown);

    QString settingsProblem;
    m_outputDir = StartupOutputDir(LoadSettings(m_dataDir, &settingsProblem));
    // A settings file read only in part, or not at all, is said; start-up goes on with what it gave.
    if (!settingsProblem.isEmpty()) Dialogs::Message(this, settingsProblem, Dialogs::Icon::Warning);
    if (m_outputDir.isEmpty() && !ChooseFirstOutputDir()) return false;
    if (m_outputDir.isEmpty()) return true;

    ClearStopRequest();
    JvDirectoryEdit1->SetText(m_outputDir);
    if (!QFileInfo(m_outputDir).isDir()) ForceDirs(m_outputDir);
    RzToolButton7Click();
    PlaceAtLowerRight();
    m_placeAgainWhenShown = true;
    // A favourites file read only in part is said; the items read are listed all the same.
    const QString favouritesProblem = m_favourites->Load(m_dataDir);
    if (!favouritesProblem.isEmpty()) Dialogs::Message(this, favouritesProblem, Dialogs::Icon::Warning);

    // Every path named (a file manager hands over all the files selected): a folder is searched,
    // a book taken, anything else passed over.
    for (const QString& argument : arguments) m_intake->Path(QFileInfo(argument).absoluteFilePath());
    return true;
}

// The first-start folder choice. False when the folder dialog was cancelled: start-up ends.
bool TForm1::ChooseFirstOutputDir()
{
    Dialogs::Request request;
    request.caption = Text(Msg::StartupErrorCaption);
    request.instruction = Text(Msg::SelectDirectory);
    request.text = Text(Msg::NoOutputDirectorySelected);
    request.icon = Dialogs::Icon::Error;
    if (Dialogs::Task(this, request) != Dialogs::kOk) return true;
    const QString folder = Dialogs::Folder(this, QString(), QString());
    if (folder.isEmpty()) return false;
    SetOutputDir(folder);
    Dialogs::Message(this, folder);
    return true;
}

void TForm1::LoadLanguage(const QString& path)
{
    const LanguageSetup setup = SetUpLanguage(path);
    m_isEnglish = setup.isEnglish;
    // A file that is there but cannot be read keeps English on; start-up goes on after saying why.
    if (!setup.error.isEmpty()) Dialogs::Message(this, setup.error, Dialogs::Icon::Warning);
    ApplyCaptions(this, setup.changes, QStringLiteral("TForm1"));
    ApplyCaptions(m_startupSplash, setup.changes, QStringLiteral("TSplash"));
}

void TForm1::PlaceAtLowerRight()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    // Sizes of the last screen, counted from the desktop's origin.
    const QSize screen = screens.last()->size();
    const QRect frame = frameGeometry();
    move(screen.width() - frame.width(), screen.height() - frame.height());
}

void TForm1::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
    Guarded(this, [&] {
        m_favourites->Save(m_dataDir);
        m_outputDir = OutputDirAtShutdown(m_outputDir, JvDirectoryEdit1->Text());
        SaveSettings(m_dataDir, m_outputDir);
        if (m_list->ColumnWidthsChanged()) SaveColumnWidths(m_dataDir, m_list->ColumnWidths());
    });
}
