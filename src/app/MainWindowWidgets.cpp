// The widgets of the main window and the connections of their handlers. Captions are not set
// here: the caption table gives them (Captions.h), before any language file.

#include "app/MainWindow.h"

#include <algorithm>

#include "app/BookItem.h"
#include "app/Controls.h"
#include "app/DetailsPane.h"
#include "app/Guard.h"
#include "app/ImageList.h"
#include "app/ListDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QWidget* Spacer(const QString& name, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setObjectName(name);
    spacer->setFixedWidth(8);
    return spacer;
}

}  // namespace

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

    // Captions come from the caption table afterwards; an image and a caption stand side by side.
    auto button = [this](const QString& name, int image, bool captioned, int width) {
        auto* b = new QToolButton(RzToolbar1);
        b->setObjectName(name);
        if (image >= 0) b->setIcon(ImageList::Icon(image));
        b->setToolButtonStyle(image >= 0 && captioned ? Qt::ToolButtonTextBesideIcon
                                  : image >= 0        ? Qt::ToolButtonIconOnly
                                                      : Qt::ToolButtonTextOnly);
        // The designed widths are a minimum: the caption must fit in whatever font the desktop has.
        if (width > 0) b->setMinimumWidth(width);
        return b;
    };
    RzToolButton1 = button(QStringLiteral("RzToolButton1"), ImageList::kStart, false, 0);
    RzToolButton2 = button(QStringLiteral("RzToolButton2"), ImageList::kStop, false, 0);
    RzToolButton9 = button(QStringLiteral("RzToolButton9"), ImageList::kPreviewed, true, 0);
    RzToolButton3 = button(QStringLiteral("RzToolButton3"), ImageList::kOpenFolder, false, 0);
    RzRadioGroup3 = new RadioGroup(false, 2, Qt::Horizontal, RzToolbar1);
    RzRadioGroup3->setObjectName(QStringLiteral("RzRadioGroup3"));
    RzRadioGroup3->setFlat(true);
    RzRadioGroup3->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    RzRadioGroup3->SetItemIndex(0);
    RzToolButton4 = button(QStringLiteral("RzToolButton4"), ImageList::kWasteBin, true, 143);
    RzToolButton5 = button(QStringLiteral("RzToolButton5"), -1, true, 70);
    RzToolButton6 = button(QStringLiteral("RzToolButton6"), -1, true, 106);
    RzToolButton7 = button(QStringLiteral("RzToolButton7"), -1, true, 79);
    RzToolButton8 = button(QStringLiteral("RzToolButton8"), -1, true, 45);
    // An image alone, its caption as the tooltip: the toolbar has no room left for a caption.
    RzToolButton10 = button(QStringLiteral("RzToolButton10"), ImageList::kBookWaiting, false, 0);
    RzToolButton10->setCheckable(true);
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
    RzToolbar1->addWidget(RzToolButton9);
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
    RzToolbar1->addWidget(Spacer(QStringLiteral("RzSpacer6"), RzToolbar1));
    RzToolbar1->addWidget(RzToolButton10);
}

void TForm1::BuildOutputBox(QWidget* parent)
{
    RzGroupBox1 = new QGroupBox(parent);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setFixedHeight(49);
    auto* layout = new QHBoxLayout(RzGroupBox1);
    layout->setContentsMargins(8, 2, 8, 4);
    JvDirectoryEdit1 = new DirectoryEdit(RzGroupBox1);
    JvDirectoryEdit1->setObjectName(QStringLiteral("JvDirectoryEdit1"));
    JvDirectoryEdit1->setFixedWidth(729);
    Button1 = new QPushButton(RzGroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(97);  // wider when the desktop's font needs it
    Button1->setFixedHeight(25);
    layout->addWidget(JvDirectoryEdit1);
    layout->addWidget(Button1);
    layout->addStretch();
}

void TForm1::BuildFileList(QWidget* parent)
{
    ListSplitter = new QSplitter(Qt::Horizontal, parent);
    ListSplitter->setObjectName(QStringLiteral("ListSplitter"));
    ListSplitter->setChildrenCollapsible(false);
    RzListView1 = new QTreeWidget(ListSplitter);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setColumnCount(FileList::ColumnCount);
    RzListView1->setRootIsDecorated(false);
    RzListView1->setItemsExpandable(false);
    RzListView1->setUniformRowHeights(true);
    RzListView1->setIconSize(QSize(16, 16));
    // Several rows can be selected (Ctrl, Shift, Ctrl+A), so that one edit puts a batch right.
    RzListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RzListView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    RzListView1->setItemDelegate(new ListDelegate(RzListView1, [this](Msg msg) { return Text(msg); }));
    RzListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every edge can be dragged, and a double-click on one fits the column before it to its
    // contents (QTreeView's own answer to that double-click). The columns keep their widths
    // (SetColumnWidths) and the list scrolls sideways when they are wider than the window.
    RzListView1->header()->setSectionResizeMode(QHeaderView::Interactive);
    RzListView1->header()->setStretchLastSection(false);
    RzListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    RzListView1->header()->setMinimumSectionSize(40);
    JvDragDrop1 = new DropTarget(RzListView1->viewport(), this);
    JvDragDrop1->setObjectName(QStringLiteral("JvDragDrop1"));
    RzListView1->setAcceptDrops(true);
}

void TForm1::BuildDetailsPane()
{
    DetailsPane1 = new DetailsPane([this](Msg msg) { return Text(msg); }, ListSplitter);
    ListSplitter->addWidget(DetailsPane1);
    ListSplitter->setStretchFactor(0, 1);
    ListSplitter->setStretchFactor(1, 0);
    ListSplitter->setSizes({640, 240});
}

void TForm1::BuildOptions(QWidget* parent)
{
    RzRadioGroup2 = new QGroupBox(parent);
    RzRadioGroup2->setObjectName(QStringLiteral("RzRadioGroup2"));
    RzRadioGroup2->setFixedHeight(139);
    auto* layout = new QHBoxLayout(RzRadioGroup2);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(16);

    RzRadioGroup1 = new RadioGroup(true, 3, Qt::Vertical, RzRadioGroup2);
    RzRadioGroup1->setObjectName(QStringLiteral("RzRadioGroup1"));
    RzRadioGroup1->SetItemIndex(1);
    RzRadioGroup1->setFixedWidth(170);
    layout->addWidget(RzRadioGroup1);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(3);
    auto check = [this](const QString& name, bool ticked) {
        auto* box = new QCheckBox(RzRadioGroup2);
        box->setObjectName(name);
        box->setChecked(ticked);
        return box;
    };
    chknyelv = check(QStringLiteral("chknyelv"), false);
    chkszerzo = check(QStringLiteral("chkszerzo"), true);
    chkkonvcimmappa = check(QStringLiteral("chkkonvcimmappa"), false);
    chksorozat = check(QStringLiteral("chksorozat"), false);
    chknone = check(QStringLiteral("chknone"), false);
    // For devices that take no other names; the pass chooses ASCII names by itself where the
    // target refuses the book's own.
    chkascii = check(QStringLiteral("chkascii"), false);
    for (QCheckBox* box : {chknyelv, chkszerzo, chkkonvcimmappa, chksorozat, chknone, chkascii}) checks->addWidget(box);
    checks->addStretch();
    layout->addLayout(checks);

    auto* favourites = new QVBoxLayout;
    Label1 = new QLabel(RzRadioGroup2);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(RzRadioGroup2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setFixedWidth(353);
    favourites->addWidget(Label1);
    favourites->addWidget(ComboBox1);
    lblclash = new QLabel(RzRadioGroup2);
    lblclash->setObjectName(QStringLiteral("lblclash"));
    cmbclash = new QComboBox(RzRadioGroup2);
    cmbclash->setObjectName(QStringLiteral("cmbclash"));
    cmbclash->setFixedWidth(353);
    favourites->addSpacing(6);
    favourites->addWidget(lblclash);
    favourites->addWidget(cmbclash);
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
    // The left pane ends a pass with its counts ("47 elhelyezve, 17 már megvolt, 0 sikertelen,
    // 1 olvashatatlan"), so it takes the room the right pane, which holds a file name or a word,
    // does not need, and grows with the window.
    RzStatusPane1->setMinimumWidth(400);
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
    RzStatusPane2->setFixedWidth(380);
    RzStatusPane2->setTextFormat(Qt::PlainText);
    RzStatusBar1->addWidget(RzStatusPane1, 1);
    RzStatusBar1->addWidget(RzProgressStatus1);
    RzStatusBar1->addWidget(RzStatusPane2);
    setStatusBar(RzStatusBar1);
}

void TForm1::BuildPopupMenu()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    auto item = [this](const QString& name) {
        QAction* action = PopupMenu2->addAction(QString());
        action->setObjectName(name);
        return action;
    };
    Listatrlse1 = item(QStringLiteral("Listatrlse1"));
    N2 = PopupMenu2->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Msols2 = item(QStringLiteral("Msols2"));
    thelyezs2 = item(QStringLiteral("thelyezs2"));
    N1 = PopupMenu2->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Filemegnyits1 = item(QStringLiteral("Filemegnyits1"));
    teszt1 = item(QStringLiteral("teszt1"));
    N3 = PopupMenu2->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    Visszavons1 = item(QStringLiteral("Visszavons1"));
    m_transferGroup = new QActionGroup(this);
    m_transferGroup->setExclusive(true);
    for (QAction* action : {Msols2, thelyezs2}) {
        action->setCheckable(true);
        m_transferGroup->addAction(action);
    }
    Msols2->setChecked(true);
    BuildListActions();
}

void TForm1::ConnectHandlers()
{
    // Every handler runs inside the guard: an error is shown and the program goes on.
    auto on = [this](auto handler) { return [this, handler] { Guarded(this, [&] { (this->*handler)(); }); }; };
    connect(RzToolButton1, &QToolButton::clicked, this, on(&TForm1::RzToolButton1Click));
    connect(RzToolButton2, &QToolButton::clicked, this, on(&TForm1::RzToolButton2Click));
    connect(RzToolButton9, &QToolButton::clicked, this, on(&TForm1::RzToolButton9Click));
    connect(RzToolButton10, &QToolButton::clicked, this, on(&TForm1::RzToolButton10Click));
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
    connect(Visszavons1, &QAction::triggered, this, on(&TForm1::Visszavons1Click));
    connect(Sortrlse1, &QAction::triggered, this, on(&TForm1::Sortrlse1Click));
    connect(Csakhibs1, &QAction::triggered, this, on(&TForm1::Csakhibs1Click));
    connect(Fjlokhozzadsa1, &QAction::triggered, this, on(&TForm1::Fjlokhozzadsa1Click));
    connect(Mappahozzadsa1, &QAction::triggered, this, on(&TForm1::RzToolButton3Click));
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
    // A double-click edits a metadata cell; the path is edited as before (F2, or a click on the
    // selected row).
    connect(RzListView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (BookItem::MetaIndex(index.column()) < 0) return;
        // Once the view is done with the double-click: a first click on a row already selected
        // left an edit of the view's own waiting, which the double-click calls off, and an edit
        // asked for before that is refused.
        QTimer::singleShot(0, RzListView1, [view = RzListView1, cell = QPersistentModelIndex(index)] {
            if (cell.isValid()) static_cast<QAbstractItemView*>(view)->edit(cell);
        });
    });
    // The pane shows the current row's book.
    connect(RzListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (DetailsPane1->isVisible())
            DetailsPane1->ShowBook(current ? current->text(FileList::SourceColumn) : QString());
    });
    connect(RzListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A row's menu on a row; on the empty space below the rows, the list's own.
        QMenu* menu = RzListView1->itemAt(at) ? PopupMenu2 : PopupMenu3;
        menu->popup(RzListView1->viewport()->mapToGlobal(at));
    });
}

void TForm1::FillClashChoices()
{
    const int chosen = std::max(cmbclash->currentIndex(), 0);
    cmbclash->clear();
    for (const Msg msg : {Msg::ClashChoiceSkip, Msg::ClashChoiceLanguage, Msg::ClashChoiceNumber})
        cmbclash->addItem(Text(msg));
    cmbclash->setCurrentIndex(chosen);
}
