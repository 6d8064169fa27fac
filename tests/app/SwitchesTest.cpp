// The window's switches: copy and move in step between the radio group and the menu, the
// no-folders box over the level boxes, the ASCII names box, and the stacking buttons.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>

// Drives the main window through its switches and checks the state each one leaves behind. Each
// test builds its own AppTestEnv with a stored output folder and starts a fresh window through
// StartWindow, sometimes with books already listed. It then clicks or triggers controls and reads
// back widget states, row columns through RowStatus and RowOutput, and file bytes. The tests share
// no state, and VARNOK_WINDOW_TEST registers the class.
class SwitchesTest : public QObject {
    Q_OBJECT

private slots:
    void copyAndMoveStayInStep();
    void noFoldersDisablesLevels();
    void asciiNamesBoxFilesUnderAsciiNames();
    void aDifferentBookUnderATakenNameIsFiledAsChosen();
    void stackingSwitch();
};

void SwitchesTest::copyAndMoveStayInStep()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    // Each step pairs an action with the radio index it must leave. The steps alternate between
    // the radio group and the menu actions, so each side must update the other.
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
        // Index 0 must leave only Msols2 checked and index 1 only thelyezs2, whichever control
        // made the change.
        QCOMPARE(form->RzRadioGroup3->ItemIndex(), step.index);
        QCOMPARE(form->Msols2->isChecked(), step.index == 0);
        QCOMPARE(form->thelyezs2->isChecked(), step.index == 1);
    }
}

void SwitchesTest::noFoldersDisablesLevels()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    // Ticking chksorozat gives the levels a mix of ticked and unticked boxes. The expected ticks
    // also show that chkszerzo starts ticked, since nothing here ticks it.
    form->chksorozat->setChecked(true);
    const QList<QCheckBox*> levels{form->chknyelv, form->chkszerzo, form->chkkonvcimmappa, form->chksorozat};
    const QList<bool> ticks{false, true, false, true};

    // The first chknone click disables every level box but leaves every tick as it was.
    form->chknone->click();
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY(!levels[i]->isEnabled());
        QCOMPARE(levels[i]->isChecked(), ticks[i]);
    }
    // A second click re-enables the boxes with the same ticks, so chknone changes only whether the
    // levels can be used.
    form->chknone->click();
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY(levels[i]->isEnabled());
        QCOMPARE(levels[i]->isChecked(), ticks[i]);
    }
}

// A device owner's choice: the preview and the pass both name the book in ASCII letters.
void SwitchesTest::asciiNamesBoxFilesUnderAsciiNames()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString book = env.MakeBook(
        QStringLiteral("in/b.epub"),
        Book(QStringLiteral("\u0150sz"), QStringLiteral("\u0422\u043e\u043b\u0441\u0442\u043e\u0439")));
    auto form = StartWindow({book});
    // The book's title and author contain non-ASCII letters, and target gives the ASCII names they
    // must be filed under.
    form->chkascii->click();
    const QString target = out + QStringLiteral("/Tolstoj/Tolstoj - Osz.epub");
    form->RzToolButton9->click();  // the preview
    QCOMPARE(RowOutput(*form, 0), target);
    // The preview only fills the output column; it must not write the file.
    QVERIFY(!QFileInfo::exists(target));
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QCOMPARE(RowOutput(*form, 0), target);
    // The filed copy must hold the source's bytes unchanged.
    QCOMPARE(Bytes(target), Bytes(book));
}

// The clash choice: by default a different book under a taken name is left (outcome 3); chosen,
// it is filed with a number in its name. The choices speak the window's language.
void SwitchesTest::aDifferentBookUnderATakenNameIsFiledAsChosen()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    // A different file already holds the name this book would get, so the default choice at index
    // 0 refuses to file it.
    env.MakeFile(QStringLiteral("out/A/A - T.epub"), "another book");
    const QString book = env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A")));
    auto form = StartWindow({book});
    QCOMPARE(form->cmbclash->count(), 3);
    QCOMPARE(form->cmbclash->currentIndex(), 0);
    QCOMPARE(form->cmbclash->itemText(2), QStringLiteral("Sorszámmal a nevében: Szerző - Cím (2)"));
    form->RzToolButton1->click();
    QVERIFY(RowStatus(*form, 0).startsWith(QStringLiteral("A fajlnev már létezik")));

    // Index 2 is the numbered-name choice, so this second pass files the book as "(2)".
    form->cmbclash->setCurrentIndex(2);
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QCOMPARE(RowOutput(*form, 0), out + QStringLiteral("/A/A - T (2).epub"));
    QCOMPARE(Bytes(out + QStringLiteral("/A/A - T (2).epub")), Bytes(book));
    Dialogs::TakeShown();
}

void SwitchesTest::stackingSwitch()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    // The window is shown and exposed first, because setWindowFlags hides a top-level widget. The
    // isVisible checks below therefore confirm that the window is shown again after each switch.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QSize size = form->size();
    const QColor highlight = form->palette().color(QPalette::Highlight);

    // RzToolButton8 turns stay-on-top off and RzToolButton7 turns it on. The active button is
    // drawn red and the other in the palette's highlight color, and neither click may change the
    // window's size.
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

VARNOK_WINDOW_TEST(SwitchesTest)
#include "SwitchesTest.moc"
