// The real dialogs behind the seam: a task dialog reports the button that closed it, and closing
// it any other way is not taken for a choice.

#include "AppTestSupport.h"
#include "WindowTests.h"
#include "app/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Drives the real Dialogs functions against live QMessageBox windows and checks what they return
// and show. Each test arms WhenModalOpen before making the blocking call. A polling timer then
// acts on the modal box from inside that call's event loop: it records the caption or label texts,
// then presses a button, sends Escape or closes the box. When the blocking Task or Message call
// returns, the test compares the recorded values and the return code. The data functions supply
// the rows: which button to press and the expected result, or which dialog kind should show which
// text.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void taskDialogResults_data();
    void taskDialogResults();
    void messageBoxShowsText();
    void textsShowAsWritten_data();
    void textsShowAsWritten();
};

namespace {

// Runs action on the modal dialog once it is open.
void WhenModalOpen(std::function<void(QMessageBox*)> action)
{
    // The timer has no parent and polls every 10 ms, because the dialog opens only after the
    // caller enters the blocking call; once a visible box is found, the timer stops and deletes
    // itself through deleteLater.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Returns without stopping while no visible QMessageBox is modal, so polling goes on until
        // one appears.
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(box);
        // A dialog the action could not close would block the test: end it with a result that
        // no comparison expects.
        QPointer<QMessageBox> open(box);
        QTimer::singleShot(2000, [open] {
            // The result 99 matches no result column in the data rows, so a stuck dialog fails the
            // comparison instead of hanging the test.
            if (open && open->isVisible()) open->done(99);
        });
    });
    timer->start();
}

QPushButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    // Only visible buttons match, so a hidden button with the same text is skipped; returns null
    // if nothing matches or if the match is not a QPushButton.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text && button->isVisible()) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

}  // namespace

void DialogsTest::taskDialogResults_data()
{
    QTest::addColumn<bool>("customButtons");
    QTest::addColumn<QString>("press");  // a button's text, or "Escape" / "close"
    QTest::addColumn<int>("result");
    QTest::newRow("confirming button") << true << "Törlés" << 6;
    QTest::newRow("declining button") << true << "Mégse" << 7;
    // Escape and the close box must both yield kClosed even when custom buttons exist, and not the
    // declining button's 7.
    QTest::newRow("Escape with custom buttons") << true << "Escape" << int(Dialogs::kClosed);
    QTest::newRow("close box with custom buttons") << true << "close" << int(Dialogs::kClosed);
    QTest::newRow("OK of a plain task dialog") << false << "OK" << int(Dialogs::kOk);
    QTest::newRow("Escape of a plain task dialog") << false << "Escape" << int(Dialogs::kClosed);
}

void DialogsTest::taskDialogResults()
{
    QFETCH(bool, customButtons);
    QFETCH(QString, press);
    QFETCH(int, result);
    Dialogs::Request request;
    request.caption = QStringLiteral("Caption");
    request.instruction = QStringLiteral("Instruction");
    request.text = QStringLiteral("Text");
    request.icon = Dialogs::Icon::Information;
    // The custom buttons map their texts to the results 6 and 7, which the first two data rows
    // expect back from Task.
    if (customButtons) request.buttons = {{QStringLiteral("Törlés"), 6}, {QStringLiteral("Mégse"), 7}};

    QString caption;
    bool pressed = false;
    WhenModalOpen([&](QMessageBox* box) {
        caption = box->windowTitle();
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == QLatin1String("close")) {
            box->close();
        } else if (QPushButton* button = ButtonWithText(box, press)) {
            button->click();
        } else {
            box->done(0);  // the expected button is missing; the comparison below fails
            return;
        }
        // Set only after an actual press, so the missing-button path leaves it false and the
        // QVERIFY fails even if the result happens to match.
        pressed = true;
    });
    // Blocks until the dialog closes; the timer's action runs inside this call.
    QCOMPARE(Dialogs::Task(nullptr, request), result);
    QVERIFY(pressed);
    QCOMPARE(caption, QStringLiteral("Caption"));
}

void DialogsTest::messageBoxShowsText()
{
    QString text;
    QString caption;
    WhenModalOpen([&](QMessageBox* box) {
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    Dialogs::Message(nullptr, QStringLiteral("Kész"));
    QCOMPARE(text, QStringLiteral("Kész"));
    // The message box is expected to take the application name as its caption.
    QCOMPARE(caption, QCoreApplication::applicationName());
}

void DialogsTest::textsShowAsWritten_data()
{
    QTest::addColumn<int>("kind");  // 0 message box, 1 task dialog with instruction, 2 without
    QTest::addColumn<QString>("text");
    // The folder string contains markup-like text and an ampersand, so any rich-text reading of it
    // would change what the label displays.
    const QString folder = QStringLiteral("/srv/<b>books</b> & <i>more</i>");
    QTest::newRow("message box, a folder path") << 0 << folder;
    QTest::newRow("message box, an error naming a file")
        << 0 << QStringLiteral("Cannot read <tt>/tmp/x.epub</tt><!-- hidden -->");
    QTest::newRow("task dialog text below its instruction")
        << 1 << QStringLiteral("Törlöd az üres könyvtárakat ebböl a mappábol ") + folder;
    QTest::newRow("task dialog without instruction") << 2 << folder;
}

void DialogsTest::textsShowAsWritten()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QStringList displayed;
    WhenModalOpen([&](QMessageBox* box) {
        // Every visible label is gathered without assuming which one holds the text, and the
        // contains check below accepts a match in any of them.
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible()) displayed.append(DisplayedText(label));
        box->close();
    });
    if (kind == 0) {
        Dialogs::Message(nullptr, text);
    } else {
        Dialogs::Request request;
        if (kind == 1) request.instruction = QStringLiteral("Törlés jováhagyása");
        request.text = text;
        Dialogs::Task(nullptr, request);
    }
    QVERIFY2(displayed.contains(text), qPrintable(displayed.join(QStringLiteral(" | "))));
    // With an instruction set, the instruction and the text must each appear among the displayed
    // labels.
    if (kind == 1) QVERIFY(displayed.contains(QStringLiteral("Törlés jováhagyása")));
}

VARNOK_WINDOW_TEST(DialogsTest)
#include "DialogsTest.moc"
