#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/Guard.h"
#include "app/ImageList.h"
#include "app/PathServer.h"
#include "app/ShowFileInFolder.h"
#include "app/Splash.h"
#include "epub/MetadataErrorHook.h"
#include "organize/EmptyFolders.h"
#include "organize/OrganizePass.h"
#include "organize/TargetPath.h"
#include "settings/LanguageFile.h"
#include "settings/OutputFolder.h"
#include "settings/SettingsFile.h"
#include "settings/appdata.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString& ProgramDirOverride()
{
    static QString folder;
    return folder;
}

void SetCaptionColour(QToolButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    button->setPalette(palette);
}

QWidget* Spacer(const QString& name, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setObjectName(name);
    spacer->setFixedWidth(8);
    return spacer;
}

}  // namespace

// The rows of the file list as the organize pass sees them. The list may be emptied while a pass
// hands control to the event loop (a drop, the folder button, "Lista törlése"): from then on every
// row of the pass counts as gone, so the pass ends and no row is addressed after it went away.
// Rows appended meanwhile (command line, local server) are not part of the running pass.
class TForm1::ListHost : public OrganizeHost {
public:
    ListHost(TForm1& form, quint64 generation) : m_form(form), m_generation(generation) {}

    int RowCount() const override { return m_form.RzListView1->topLevelItemCount(); }

    std::optional<QString> RowPath(int row) const override
    {
        if (m_form.m_listGeneration != m_generation) return std::nullopt;
        QTreeWidgetItem* item = m_form.RzListView1->topLevelItem(row);
        if (!item) return std::nullopt;
        return item->text(0);
    }

    OrganizeOptions Options() const override { return m_form.CurrentOptions(); }
    bool StopRequested() const override { return m_form.StopRequested; }
    void RowDone(int row, const RowResult& result) override { m_form.ShowRowResult(row, result, m_generation); }

private:
    TForm1& m_form;
    quint64 m_generation;
};

TForm1::TForm1(TSplash* startupSplash, QWidget* parent)
    : QMainWindow(parent),
      m_startupSplash(startupSplash),
      m_splash(startupSplash),
      m_pathServer(new PathServer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Varnok"));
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
    BuildOptions(central);
    layout->addWidget(RzGroupBox1);
    layout->addWidget(RzListView1, 1);
    layout->addWidget(RzRadioGroup2);
    setCentralWidget(central);
    BuildStatusBar();
    BuildPopupMenu();
    ConnectHandlers();
    for (const CaptionChange& change : BuiltInCaptionChanges())
        if (change.isHint) ApplyCaption(change);

    resize(881, 452);
    move(0, 0);

    SetMetadataErrorHook([this](const QString& text) { Dialogs::Message(this, text); });
    connect(m_pathServer, &PathServer::PathReceived, this,
            [this](const QString& path) { Guarded(this, [&] { WMCopyData(path); }); });
    m_pathServer->Listen();
}

TForm1::~TForm1()
{
    SetMetadataErrorHook({});
    delete m_dropSplash.data();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_placeAgainWhenShown) return;
    m_placeAgainWhenShown = false;
    // Before the first show the window manager's frame is not known yet; place the window again
    // with it, so that the frame's lower right corner meets the screen's.
    QTimer::singleShot(0, this, [this] { PlaceAtLowerRight(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A pass must not go on filing books behind a window that is gone: it ends after its row.
    StopRequested = true;
    QMainWindow::closeEvent(event);
}

void TForm1::BuildToolbar()
{
    RzToolbar1 = new QToolBar(this);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setMovable(false);
    RzToolbar1->setFloatable(false);
    RzToolbar1->setIconSize(QSize(16, 16));
    RzToolbar1->setFixedHeight(29);
    RzToolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, RzToolbar1);

    auto button = [this](const QString& name, int image, const QString& caption, int width) {
        auto* b = new QToolButton(RzToolbar1);
        b->setObjectName(name);
        if (image >= 0) b->setIcon(ImageList::Icon(image));
        if (!caption.isEmpty()) b->setText(caption);
        b->setToolButtonStyle(image >= 0 && !caption.isEmpty() ? Qt::ToolButtonTextBesideIcon
                              : image >= 0                     ? Qt::ToolButtonIconOnly
                                                               : Qt::ToolButtonTextOnly);
        // The designed widths are a minimum: the caption must fit in whatever font the desktop has.
        if (width > 0) b->setMinimumWidth(width);
        return b;
    };
    RzToolButton1 = button(QStringLiteral("RzToolButton1"), ImageList::kStart, {}, 0);
    RzToolButton2 = button(QStringLiteral("RzToolButton2"), ImageList::kStop, {}, 0);
    RzToolButton3 = button(QStringLiteral("RzToolButton3"), ImageList::kOpenFolder, {}, 0);
    RzRadioGroup3 = new RadioGroup(QString(), {QStringLiteral("Másolás"), QStringLiteral("Áthelyezés")},
                                   Qt::Horizontal, RzToolbar1);
    RzRadioGroup3->setObjectName(QStringLiteral("RzRadioGroup3"));
    RzRadioGroup3->setFlat(true);
    RzRadioGroup3->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    RzRadioGroup3->SetItemIndex(0);
    RzToolButton4 = button(QStringLiteral("RzToolButton4"), ImageList::kWasteBin,
                           QStringLiteral("Ures könyvtárak törlése"), 143);
    RzToolButton5 = button(QStringLiteral("RzToolButton5"), -1, QStringLiteral("Regisztráció"), 70);
    RzToolButton6 = button(QStringLiteral("RzToolButton6"), -1, QStringLiteral("Regisztráció törlése"), 106);
    RzToolButton7 = button(QStringLiteral("RzToolButton7"), -1, QStringLiteral("Mindig legfelul"), 79);
    RzToolButton8 = button(QStringLiteral("RzToolButton8"), -1, QStringLiteral("Normál"), 45);
    for (QToolButton* b : {RzToolButton7, RzToolButton8}) {
        b->setCheckable(true);
        SetCaptionColour(b, palette().color(QPalette::Highlight));
    }
    m_stackingGroup = new QButtonGroup(this);
    m_stackingGroup->setObjectName(QStringLiteral("StackingGroup"));
    m_stackingGroup->setExclusive(true);
    m_stackingGroup->addButton(RzToolButton7, 10);
    m_stackingGroup->addButton(RzToolButton8, 10);
    RzToolButton7->setChecked(true);

    RzToolbar1->addWidget(RzToolButton1);
    RzToolbar1->addWidget(RzToolButton2);
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer1"), RzToolbar1));
    RzToolbar1->addWidget(RzToolButton3);
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer2"), RzToolbar1));
    RzToolbar1->addWidget(RzRadioGroup3);
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer3"), RzToolbar1));
    RzToolbar1->addWidget(RzToolButton4);
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer4"), RzToolbar1));
    RzToolbar1->addWidget(RzToolButton5);
    RzToolbar1->addWidget(RzToolButton6);
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer5"), RzToolbar1));
    RzToolbar1->addWidget(RzToolButton7);
    RzToolbar1->addWidget(RzToolButton8);
}

void TForm1::BuildOutputBox(QWidget* parent)
{
    RzGroupBox1 = new QGroupBox(QStringLiteral("Kimeneti mappa"), parent);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setFixedHeight(49);
    auto* layout = new QHBoxLayout(RzGroupBox1);
    layout->setContentsMargins(8, 2, 8, 4);
    JvDirectoryEdit1 = new DirectoryEdit(RzGroupBox1);
    JvDirectoryEdit1->setObjectName(QStringLiteral("JvDirectoryEdit1"));
    JvDirectoryEdit1->setFixedWidth(729);
    Button1 = new QPushButton(QStringLiteral("Kedvencekhez ad"), RzGroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(97);  // wider when the desktop's font needs it
    Button1->setFixedHeight(25);
    layout->addWidget(JvDirectoryEdit1);
    layout->addWidget(Button1);
    layout->addStretch();
}

void TForm1::BuildFileList(QWidget* parent)
{
    RzListView1 = new QTreeWidget(parent);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setColumnCount(3);
    RzListView1->setHeaderLabels({QStringLiteral("Másolandó file"), QStringLiteral("Hiba"), QStringLiteral("Kimenet")});
    RzListView1->setColumnWidth(0, 500);
    RzListView1->setColumnWidth(1, 360);
    RzListView1->setColumnWidth(2, 100);
    RzListView1->setRootIsDecorated(false);
    RzListView1->setItemsExpandable(false);
    RzListView1->setUniformRowHeights(true);
    RzListView1->setIconSize(QSize(16, 16));
    RzListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    RzListView1->setItemDelegate(new GridDelegate(RzListView1));
    RzListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    RzListView1->header()->setStretchLastSection(false);
    JvDragDrop1 = new DropTarget(RzListView1->viewport(), this);
    JvDragDrop1->setObjectName(QStringLiteral("JvDragDrop1"));
    RzListView1->setAcceptDrops(true);
}

void TForm1::BuildOptions(QWidget* parent)
{
    RzRadioGroup2 = new QGroupBox(QStringLiteral("Opciók"), parent);
    RzRadioGroup2->setObjectName(QStringLiteral("RzRadioGroup2"));
    RzRadioGroup2->setFixedHeight(139);
    auto* layout = new QHBoxLayout(RzRadioGroup2);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(16);

    RzRadioGroup1 = new RadioGroup(QStringLiteral("Átnevezés"),
                                   {QStringLiteral("Nincs átnevezés"), QStringLiteral("Szerzö-Cim"),
                                    QStringLiteral("Cim-Szerzö")},
                                   Qt::Vertical, RzRadioGroup2);
    RzRadioGroup1->setObjectName(QStringLiteral("RzRadioGroup1"));
    RzRadioGroup1->SetItemIndex(1);
    RzRadioGroup1->setFixedWidth(170);
    layout->addWidget(RzRadioGroup1);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(3);
    auto check = [this](const QString& name, const QString& caption, bool ticked) {
        auto* box = new QCheckBox(caption, RzRadioGroup2);
        box->setObjectName(name);
        box->setChecked(ticked);
        return box;
    };
    chknyelv = check(QStringLiteral("chknyelv"), QStringLiteral("Nyelvek szerint szetválogatás (fökönyvtár)"), false);
    chkszerzo = check(QStringLiteral("chkszerzo"), QStringLiteral("Szerzök szerint szétválogatás"), true);
    chkkonvcimmappa = check(QStringLiteral("chkkonvcimmappa"), QStringLiteral("Könyv cime a almappa neve"), false);
    chksorozat = check(QStringLiteral("chksorozat"), QStringLiteral("Sorozatok mappa létrehozása"), false);
    chknone = check(QStringLiteral("chknone"), QStringLiteral("Nincs mappa létrehozás"), false);
    for (QCheckBox* box : {chknyelv, chkszerzo, chkkonvcimmappa, chksorozat, chknone}) checks->addWidget(box);
    checks->addStretch();
    layout->addLayout(checks);

    auto* favourites = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Kedvencek:"), RzRadioGroup2);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(RzRadioGroup2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setFixedWidth(353);
    favourites->addWidget(Label1);
    favourites->addWidget(ComboBox1);
    favourites->addStretch();
    layout->addLayout(favourites);
    layout->addStretch();
}

void TForm1::BuildStatusBar()
{
    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(false);
    RzStatusPane1 = new QLabel(RzStatusBar1);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane1->setFixedWidth(300);
    // The panes show file names as they are, also one that looks like markup.
    RzStatusPane1->setTextFormat(Qt::PlainText);
    RzProgressStatus1 = new QProgressBar(RzStatusBar1);
    RzProgressStatus1->setObjectName(QStringLiteral("RzProgressStatus1"));
    RzProgressStatus1->setFixedWidth(100);
    RzProgressStatus1->setMaximumHeight(15);
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->setTextVisible(true);
    RzStatusPane2 = new BlinkingPane(RzStatusBar1);
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    RzStatusPane2->setFixedWidth(480);
    RzStatusPane2->setTextFormat(Qt::PlainText);
    RzStatusBar1->addWidget(RzStatusPane1);
    RzStatusBar1->addWidget(RzProgressStatus1);
    RzStatusBar1->addWidget(RzStatusPane2);
    setStatusBar(RzStatusBar1);
}

void TForm1::BuildPopupMenu()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    auto item = [this](const QString& name, const QString& caption) {
        QAction* action = PopupMenu2->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    Listatrlse1 = item(QStringLiteral("Listatrlse1"), QStringLiteral("Lista törlése"));
    N2 = PopupMenu2->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Msols2 = item(QStringLiteral("Msols2"), QStringLiteral("Másolás"));
    thelyezs2 = item(QStringLiteral("thelyezs2"), QStringLiteral("Áthelyezés"));
    N1 = PopupMenu2->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Filemegnyits1 = item(QStringLiteral("Filemegnyits1"), QStringLiteral("File megnyitás"));
    teszt1 = item(QStringLiteral("teszt1"), QStringLiteral("Átmasolt file megnyitasa"));
    m_transferGroup = new QActionGroup(this);
    m_transferGroup->setExclusive(true);
    for (QAction* action : {Msols2, thelyezs2}) {
        action->setCheckable(true);
        m_transferGroup->addAction(action);
    }
    Msols2->setChecked(true);
}

void TForm1::ConnectHandlers()
{
    // Every handler runs inside the guard: an error is shown and the program goes on.
    auto on = [this](auto handler) { return [this, handler] { Guarded(this, [&] { (this->*handler)(); }); }; };
    connect(RzToolButton1, &QToolButton::clicked, this, on(&TForm1::RzToolButton1Click));
    connect(RzToolButton2, &QToolButton::clicked, this, on(&TForm1::RzToolButton2Click));
    connect(RzToolButton3, &QToolButton::clicked, this, on(&TForm1::RzToolButton3Click));
    connect(RzToolButton4, &QToolButton::clicked, this, on(&TForm1::RzToolButton4Click));
    connect(RzToolButton5, &QToolButton::clicked, this, on(&TForm1::RzToolButton5Click));
    connect(RzToolButton6, &QToolButton::clicked, this, on(&TForm1::RzToolButton6Click));
    connect(RzToolButton7, &QToolButton::clicked, this, on(&TForm1::RzToolButton7Click));
    connect(RzToolButton8, &QToolButton::clicked, this, on(&TForm1::RzToolButton8Click));
    connect(Button1, &QPushButton::clicked, this, on(&TForm1::Button1Click));
    connect(Listatrlse1, &QAction::triggered, this, on(&TForm1::Listatrlse1Click));
    connect(Msols2, &QAction::triggered, this, on(&TForm1::Msols2Click));
    connect(thelyezs2, &QAction::triggered, this, on(&TForm1::thelyezs2Click));
    connect(Filemegnyits1, &QAction::triggered, this, on(&TForm1::Filemegnyits1Click));
    connect(teszt1, &QAction::triggered, this, on(&TForm1::teszt1Click));
    connect(chknone, &QCheckBox::clicked, this, on(&TForm1::chknoneClick));
    connect(JvDirectoryEdit1, &DirectoryEdit::BeforeDialog, this, on(&TForm1::JvDirectoryEdit1BeforeDialog));
    connect(RzRadioGroup3, &RadioGroup::Changing, this,
            [this](int index) { Guarded(this, [&] { RzRadioGroup3Changing(index); }); });
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Guarded(this, [&] { ComboBox1Change(index); }); });
    connect(JvDirectoryEdit1, &DirectoryEdit::AfterDialog, this, [this](const QString& folder, bool chosen) {
        Guarded(this, [&] { JvDirectoryEdit1AfterDialog(folder, chosen); });
    });
    connect(JvDragDrop1, &DropTarget::Dropped, this,
            [this](const QStringList& paths) { Guarded(this, [&] { JvDragDrop1Drop(paths); }); });
    connect(RzListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu2->popup(RzListView1->viewport()->mapToGlobal(at));
    });
}

QString TForm1::Text(Msg msg) const
{
    return Message(msg, IsEnglish);
}

void TForm1::SetProgramDirForTesting(const QString& folder)
{
    ProgramDirOverride() = folder;
}

QString TForm1::ProgramDir()
{
    if (!ProgramDirOverride().isEmpty()) return ProgramDirOverride();
    return QCoreApplication::applicationDirPath();
}

bool TForm1::ListeningForPaths() const
{
    return m_pathServer->Listening();
}

// ---------------------------------------------------------------- start-up and shutdown

bool TForm1::FormCreate(const QStringList& arguments)
{
    bool goOn = true;
    Guarded(this, [&] { goOn = FormCreateSteps(arguments); });
    return goOn;
}

bool TForm1::FormCreateSteps(const QStringList& arguments)
{
    IsEnglish = false;
    AppName = QStringLiteral("Varnok");
    if (!QFileInfo(AppDataPath()).isDir()) AppDataFolder();
    DataDir = AppDataPath();

    const QString languageFile = ProgramDir() + QStringLiteral("/eng.lng");
    if (LanguageFilePresent(languageFile)) {
        IsEnglish = true;
        LoadLanguage(languageFile);
    }

    OutputDir = LoadSettings(DataDir);
    if (OutputDir.isEmpty() && !ChooseFirstOutputDir()) return false;
    if (OutputDir.isEmpty()) return true;

    StopRequested = false;
    if (!OutputDir.endsWith(QLatin1Char('/'))) OutputDir += QLatin1Char('/');
    JvDirectoryEdit1->SetText(OutputDir);
    if (!QFileInfo(OutputDir).isDir()) ForceDirs(OutputDir);
    RzToolButton7Click();
    PlaceAtLowerRight();
    m_placeAgainWhenShown = true;
    LoadFavourites();

    if (!arguments.isEmpty()) {
        const QString argument = QFileInfo(arguments.first()).absoluteFilePath();
        switch (KindOfBookPath(argument)) {
        case BookPathKind::Folder: SearchFolder(argument); break;
        case BookPathKind::Book: AddFileToList(argument); break;
        default: break;  // nothing there, or no book
        }
    }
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
    OutputDir = folder;
    Dialogs::Message(this, folder);
    return true;
}

void TForm1::LoadLanguage(const QString& path)
{
    const LanguageSetup setup = SetUpLanguage(path);
    // A file that is there but cannot be read keeps English on; start-up goes on after saying why.
    if (!setup.error.isEmpty()) Dialogs::Message(this, setup.error, Dialogs::Icon::Warning);
    for (const CaptionChange& change : setup.changes) ApplyCaption(change);
}

void TForm1::ApplyCaption(const CaptionChange& change)
{
    QWidget* root = change.section.compare(QLatin1String("TSplash"), Qt::CaseInsensitive) == 0
                        ? static_cast<QWidget*>(m_startupSplash)
                        : this;
    if (!root) return;
    if (change.isHint) {
        const QString name = change.componentPath.section(QLatin1Char('.'), -1);
        if (auto* edit = root->findChild<DirectoryEdit*>(name))
            edit->BrowseButton()->setToolTip(change.caption);
        else if (auto* widget = root->findChild<QWidget*>(name))
            widget->setToolTip(change.caption);
        return;
    }
    if (change.componentPath.isEmpty()) {
        root->setWindowTitle(change.caption);
        return;
    }
    static const QRegularExpression column(QStringLiteral("^RzListView1\\.Columns\\.\\((\\d+)\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = column.match(change.componentPath);
    if (root == this && match.hasMatch()) {
        const int index = match.captured(1).toInt();
        if (index < RzListView1->columnCount()) RzListView1->headerItem()->setText(index, change.caption);
        return;
    }
    const QString name = change.componentPath.section(QLatin1Char('.'), -1);
    QObject* target = root->findChild<QObject*>(name);
    if (!target) return;
    if (change.isItems) {
        if (auto* group = qobject_cast<RadioGroup*>(target)) {
            // Pieces the file leaves empty already carry the built-in text; an item made only of
            // backslashes really becomes empty.
            for (int i = 0; i < change.items.size() && i < group->ItemCount(); ++i)
                group->SetItemText(i, change.items[i]);
        }
        return;
    }
    if (auto* action = qobject_cast<QAction*>(target))
        action->setText(change.caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(change.caption);
    else if (auto* box = qobject_cast<QGroupBox*>(target))
        box->setTitle(change.caption);
    else if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(change.caption);
}

void TForm1::LoadFavourites()
{
    const QString path = FavouritesFilePath(DataDir);
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    m_favourites.Load(path);
    ComboBox1->clear();
    ComboBox1->addItems(m_favourites.items);
    ComboBox1->setCurrentIndex(-1);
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
        m_favourites.Save(FavouritesFilePath(DataDir));
        const QString typed = JvDirectoryEdit1->Text();
        if (!typed.isEmpty() && QFileInfo(typed).isDir() && !OutputDir.isEmpty()) OutputDir = typed;
        SaveSettings(DataDir, OutputDir);
    });
}

// ---------------------------------------------------------------- stacking

void TForm1::SetStaysOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool visible = isVisible();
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

// ---------------------------------------------------------------- file intake

void TForm1::SetRowImage(QTreeWidgetItem* item, int imageIndex)
{
    item->setData(0, kImageIndexRole, imageIndex);
    item->setIcon(0, ImageList::Icon(imageIndex));
}

void TForm1::AddFileToList(const QString& path)
{
    if (!HasEpubExtension(path)) return;
    auto* item = new QTreeWidgetItem(QStringList{path, QString(), QString()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetRowImage(item, ImageList::kBookWaiting);
    RzListView1->addTopLevelItem(item);
    const QString name = SourceFileName(path);
    // One pass of the event loop per file keeps the window and the splash alive during a long
    // search; whatever it does to the list, the row above is not touched again.
    QCoreApplication::processEvents();
    if (m_splash) {
        m_splash->repaint();
        m_splash->SetFileName(name);
    }
    RzStatusPane1->setText(name);
}

void TForm1::SearchFolder(const QString& folder)
{
    JvSearchFiles1.Search(folder, [this](const QString& path) { JvSearchFiles1FindFile(path); });
}

void TForm1::JvSearchFiles1FindFile(const QString& path)
{
    AddFileToList(path);
    RzStatusPane1->setText(SourceFileName(path));
    RzStatusPane1->setText(Text(Msg::Count) + QString::number(RzListView1->topLevelItemCount()));
}

TSplash* TForm1::DropSplash()
{
    // One splash window serves every dropped folder. It keeps its built-in texts: the language
    // file is applied to the start-up splash only.
    if (!m_dropSplash) m_dropSplash = new TSplash(nullptr);
    m_dropSplash->SetFileName(QString());
    m_dropSplash->Animate1->Play();
    return m_dropSplash;
}

void TForm1::JvDragDrop1Drop(const QStringList& paths)
{
    ClearList();
    for (const QString& path : paths) {
        const BookPathKind kind = KindOfBookPath(path);
        if (kind == BookPathKind::Folder) {
            // A drop handled while a search runs (its rows are added from inside that search) has
            // its own search passed over; the splash window stays with the running search.
            if (JvSearchFiles1.Running()) continue;
            TSplash* splash = DropSplash();
            m_splash = splash;
            splash->ShowNow();
            auto hide = qScopeGuard([splash] { splash->hide(); });
            SearchFolder(path);
        } else if (kind != BookPathKind::NotABook) {
            AddFileToList(path);
        }
    }
    RzStatusPane1->setText(Text(Msg::ScanningComplete));
}

void TForm1::RzToolButton3Click()
{
    ClearList();
    const QString folder = Dialogs::Folder(nullptr, QString(), QString());
    if (!folder.isEmpty()) SearchFolder(folder);
    RzStatusPane1->setText(Text(Msg::ScanningComplete));
}

void TForm1::WMCopyData(const QString& path)
{
    // The sender is another process; a relative path would be read against this window's
    // working folder instead of the sender's, so only full paths count.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return;
    switch (KindOfBookPath(path)) {
    case BookPathKind::Folder: SearchFolder(path); break;
    case BookPathKind::Book: AddFileToList(path); break;
    default: break;  // nothing there, or no book
    }
}

void TForm1::ClearList()
{
    ++m_listGeneration;
    RzListView1->clear();
}

void TForm1::Listatrlse1Click()
{
    ClearList();
}

// ---------------------------------------------------------------- the organize run

OrganizeOptions TForm1::CurrentOptions() const
{
    OrganizeOptions options;
    options.Rename = RenameModeOfIndex(RzRadioGroup1->ItemIndex());
    options.LanguageLevel = chknyelv->isChecked();
    options.AuthorLevel = chkszerzo->isChecked();
    options.SeriesLevel = chksorozat->isChecked();
    options.TitleLevel = chkkonvcimmappa->isChecked();
    options.NoFolders = chknone->isChecked();
    options.Move = RzRadioGroup3->ItemIndex() == 1;
    return options;
}

void TForm1::RzToolButton1Click()
{
    // A second pass inside a running one would handle the finished rows again (and report moved
    // books as unreadable), so a press of the start button during a pass is passed over.
    if (m_passRunning) return;
    StopRequested = false;
    if (!HasOutputDir()) {
        Dialogs::Message(this, Text(Msg::OutputDirNotSelected));
        return;
    }
    // The pass files into the folder the output box shows: a folder typed or taken from the
    // favourites counts from now on, and one that does not exist receives nothing.
    const QString typed = JvDirectoryEdit1->Text();
    const std::optional<QString> shown = OutputDirForPass(typed);
    if (!shown) {
        Dialogs::Message(this, typed.isEmpty() ? Text(Msg::OutputDirNotSelected)
                                               : Text(Msg::OutputDirMissing).replace(QStringLiteral("%s"), typed));
        return;
    }
    if (*shown != OutputDir) OutputDir = *shown;
    m_passRunning = true;
    auto done = qScopeGuard([this] { m_passRunning = false; });
    const int count = RzListView1->topLevelItemCount();
    if (count > 0) RzProgressStatus1->setMaximum(count);
    ListHost host(*this, m_listGeneration);
    OrganizePass pass(OutputDir, IsEnglish);
    m_runningPass = &pass;
    auto forget = qScopeGuard([this] { m_runningPass = nullptr; });
    const bool flushed = pass.Run(host);
    RzStatusPane1->setText(QString());
    RzStatusPane2->setText(Text(Msg::Ready));
    RzProgressStatus1->setValue(0);
    // The rows stay as they are: the files are there, but the system could not confirm that
    // they reached the disk.
    if (!flushed) Dialogs::Message(this, qt_error_string(pass.FlushError()), Dialogs::Icon::Error);
}

void TForm1::ShowRowResult(int row, const RowResult& result, quint64 generation)
{
    if (generation != m_listGeneration) return;  // the row went away while the book was filed
    QTreeWidgetItem* item = RzListView1->topLevelItem(row);
    if (!item) return;
    if (result.displaySet) item->setText(2, result.display);
    if (result.outcome != Outcome::None) {
        item->setText(1, result.status);
        SetRowImage(item, result.outcome == Outcome::Done ? ImageList::kDone : ImageList::kFailed);
    }
    RzProgressStatus1->setValue(row);
    RzListView1->scrollToItem(item);
    RzStatusPane1->setText(QStringLiteral("%1/%2").arg(row).arg(RzListView1->topLevelItemCount()));
    RzStatusPane2->setText(SourceFileName(item->text(0)));
    QCoreApplication::processEvents();
}

void TForm1::RzToolButton2Click()
{
    StopRequested = true;
}

// ---------------------------------------------------------------- list and option actions

void TForm1::Filemegnyits1Click()
{
    QTreeWidgetItem* item = RzListView1->selectedItems().value(0);
    if (!item) return;
    ShowFileInFolder(item->text(0));
}

void TForm1::teszt1Click()
{
    QTreeWidgetItem* item = RzListView1->selectedItems().value(0);
    if (!item) return;
    const QString output = item->text(2);
    const QFileInfo info(output);
    if (!output.isEmpty() && info.exists() && !info.isDir())
        ShowFileInFolder(output);
    else
        Dialogs::Message(this, Text(Msg::FileNotCopiedYet));
}

void TForm1::RzRadioGroup3Changing(int newIndex)
{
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
    for (QCheckBox* box : {chksorozat, chknyelv, chkkonvcimmappa, chkszerzo}) box->setEnabled(levels);
}

// ---------------------------------------------------------------- favourites and output folder

void TForm1::Button1Click()
{
    const QString text = JvDirectoryEdit1->Text();
    if (!m_favourites.Add(text)) return;
    // A combo box selects the first item put into it; adding a favourite chooses nothing.
    const int selected = ComboBox1->currentIndex();
    ComboBox1->addItem(text);
    ComboBox1->setCurrentIndex(selected);
}

void TForm1::ComboBox1Change(int index)
{
    if (index < 0 || index >= ComboBox1->count()) return;
    const QString item = ComboBox1->itemText(index);
    if (ChoosableFolder(item)) JvDirectoryEdit1->SetText(item);
}

void TForm1::JvDirectoryEdit1BeforeDialog()
{
}

void TForm1::JvDirectoryEdit1AfterDialog(const QString& folder, bool chosen)
{
    Q_UNUSED(chosen);
    // A dialog that names no folder leaves the output folder as it was.
    if (folder.isEmpty()) return;
    OutputDir = folder;
    if (!OutputDir.endsWith(QLatin1Char('/'))) OutputDir += QLatin1Char('/');
    // The books still to come in a running pass go to the new folder.
    if (m_runningPass) m_runningPass->SetOutputDir(OutputDir);
}

// ---------------------------------------------------------------- empty-folder cleanup

void TForm1::RzToolButton4Click()
{
    Dialogs::Request request;
    request.instruction = Text(Msg::DeleteAccepted);
    request.text = Text(Msg::DeleteEmptyDirsFrom).replace(QStringLiteral("%s"), JvDirectoryEdit1->Text());
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Text(Msg::DeleteButton), 6}, {Text(Msg::CancelButton), 7}};
    if (Dialogs::Task(this, request) != 6) return;
    // DeleteEmptyFolders refuses an empty or relative path before removing anything; the guard
    // shows its message.
    if (DeleteEmptyFolders(JvDirectoryEdit1->Text())) Dialogs::Message(this, Text(Msg::Ready));
}

// ---------------------------------------------------------------- context-menu registration

void TForm1::RunShellAction(const char* action)
{
    const quint32 code = RunShellMenuAction(QString::fromLatin1(action), [] { QCoreApplication::processEvents(); });
    if (code != 0) RaiseLastOSError(code);
}

void TForm1::RzToolButton5Click()
{
    RunShellAction(kRegisterSwitch);
}

void TForm1::RzToolButton6Click()
{
    RunShellAction(kUnregisterSwitch);
}
