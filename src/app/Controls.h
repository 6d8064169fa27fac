#pragma once
// Small controls of the main window that Qt does not have as such: a radio group with an item
// index, a folder edit with a browse button, the drop target of the file list, a status pane
// whose text blinks.

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

class QButtonGroup;
class QColor;
class QLineEdit;
class QRadioButton;
class QTimer;
class QToolButton;

// The colour of a tool button's caption (the stacking buttons show the chosen one in red).
void SetCaptionColour(QToolButton* button, const QColor& colour);

// A group of radio buttons addressed by item index. Its caption and item texts are set
// afterwards; titled says whether the group will show a caption above its items.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(bool titled, int itemCount, Qt::Orientation orientation, QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    int ItemCount() const { return static_cast<int>(m_buttons.size()); }
    QString ItemText(int index) const;
    void SetItemText(int index, const QString& text);
    QRadioButton* Item(int index) const { return m_buttons.value(index); }

signals:
    // The user picked an item.
    void Changing(int newIndex);

private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
};

// A one-line folder field with a browse button. The browse button opens the folder dialog (through
// Dialogs); its start folder is the text, or the folder last chosen in this run, or "/", and "/"
// when the folder so found does not exist. Afterwards AfterDialog hears the folder and whether
// one was chosen (on a cancel: the start folder); on a choice the text then becomes the folder.
// Setting the text from the program emits nothing.
class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QToolButton* BrowseButton() const { return m_browse; }

    void Browse();

signals:
    void BeforeDialog();
    void AfterDialog(const QString& folder, bool chosen);

private:
    QLineEdit* m_edit;
    QToolButton* m_browse;
    QString m_lastChosen;
};

// Accepts files and folders dropped from a file manager (text/uri-list) on the widget it watches
// and reports their local paths, in the order of the drop, once the drop is complete.
class DropTarget : public QObject {
    Q_OBJECT
public:
    DropTarget(QWidget* watched, QObject* parent);

signals:
    void Dropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A status pane whose text blinks.
class BlinkingPane : public QLabel {
    Q_OBJECT
public:
    explicit BlinkingPane(QWidget* parent = nullptr);
    bool TextShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    bool m_shown = true;
};

// Draws the grid lines of the report-style file list. Only the first column (the path) can be
// edited in place: the others are the program's own report of a row.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
