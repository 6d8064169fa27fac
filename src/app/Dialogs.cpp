/*
 * Routes every dialog either to a real Qt dialog or, in scripted mode, to a process-wide record
 * and answer queue. BeginScript switches that mode on with an empty queue and record. Each dialog
 * call then appends its request to the record; Task, Folder and Files take the next queued answer,
 * while Message takes none. EndScript clears both and goes back to real dialogs.
 */
#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace {

struct ScriptState {
    bool active = false;
    std::deque<Dialogs::Answer> answers;
    QList<Dialogs::Request> shown;
};

// Function-local static: one state for the whole process, made on first use.
ScriptState& Script()
{
    static ScriptState state;
    return state;
}

QMessageBox::Icon ToBoxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Error: return QMessageBox::Critical;
    case Dialogs::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString Caption(const QString& caption)
{
    return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
}

// Answers are taken in the order queued, whatever dialog they were queued for, so a test queues
// them in the order its dialogs will appear; an empty queue ends the process.
Dialogs::Answer NextAnswer(const Dialogs::Request& request)
{
    ScriptState& script = Script();
    if (script.answers.empty()) {
        qFatal("Unexpected dialog without a scripted answer: caption '%s', text '%s'", qPrintable(request.caption),
               qPrintable(request.instruction + " " + request.text));
    }
    Dialogs::Answer answer = script.answers.front();
    script.answers.pop_front();
    return answer;
}

}  // namespace

void Dialogs::Message(QWidget* parent, const QString& text, Icon icon)
{
    Request request;
    request.kind = Kind::Message;
    request.text = text;
    request.icon = icon;
    if (Script().active) {
        Script().shown.append(request);
        return;
    }
    // An empty caption gives the application's name as the title.
    QMessageBox box(ToBoxIcon(icon), Caption({}), text, QMessageBox::Ok, parent);
    // Texts carry file and folder names as they are; one that looks like markup shows as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int Dialogs::Task(QWidget* parent, const Request& given)
{
    Request request = given;
    request.kind = Kind::Task;
    if (Script().active) {
        Script().shown.append(request);
        return NextAnswer(request).result;
    }
    QMessageBox box(parent);
    box.setWindowTitle(Caption(request.caption));
    box.setIcon(ToBoxIcon(request.icon));
    if (request.instruction.isEmpty()) {
        box.setTextFormat(Qt::PlainText);
        box.setText(request.text);
    } else {
        // The instruction is escaped before it is set in bold, so its own text never becomes
        // markup.
        box.setText(QStringLiteral("<b>%1</b>").arg(request.instruction.toHtmlEscaped()));
        box.setInformativeText(request.text);
        // The text may name a folder (the cleanup asks about one); a name that looks like markup
        // must show as written, not be rendered. The message box has no format setting for it.
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == request.text) label->setTextFormat(Qt::PlainText);
    }
    // Maps each added button to its result; a request without buttons gets a single OK button
    // worth kOk.
    QHash<QAbstractButton*, int> results;
    if (request.buttons.isEmpty()) {
        results.insert(box.addButton(QMessageBox::Ok), kOk);
    } else {
        for (const Button& button : request.buttons)
            results.insert(box.addButton(button.text, QMessageBox::AcceptRole), button.result);
    }
    // Escape and the close box must not count as a choice: they press an invisible button.
    QPushButton* escape = box.addButton(QMessageBox::Cancel);
    escape->hide();
    box.setEscapeButton(escape);
    box.exec();
    // The hidden Cancel button, or no click at all, is not in the map and gives kClosed.
    return results.value(box.clickedButton(), kClosed);
}

QString Dialogs::Folder(QWidget* parent, const QString& caption, const QString& startFolder)
{
    Request request;
    request.kind = Kind::Folder;
    request.caption = caption;
    request.startFolder = startFolder;
    if (Script().active) {
        Script().shown.append(request);
        return NextAnswer(request).folder;
    }
    // Cancelling gives an empty string, the same as an empty scripted answer.
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList Dialogs::Files(QWidget* parent, const QString& caption, const QString& startFolder,
                           const QStringList& nameFilters)
{
    Request request;
    request.kind = Kind::Files;
    request.caption = caption;
    request.startFolder = startFolder;
    request.nameFilters = nameFilters;
    if (Script().active) {
        Script().shown.append(request);
        return NextAnswer(request).files;
    }
    // The patterns become one space-separated filter: {"*.a", "*.b"} gives "*.a *.b".
    return QFileDialog::getOpenFileNames(parent, caption, startFolder, nameFilters.join(QLatin1Char(' ')));
}

void Dialogs::BeginScript()
{
    // Starts from a fresh state: answers left over from an earlier script, and its record, are
    // dropped.
    Script() = ScriptState{};
    Script().active = true;
}

void Dialogs::EndScript()
{
    Script() = ScriptState{};
}

void Dialogs::QueueFilesAnswer(const QStringList& files)
{
    Answer answer;
    answer.files = files;
    Script().answers.push_back(answer);
}

void Dialogs::QueueTaskAnswer(int result)
{
    Answer answer;
    answer.result = result;
    Script().answers.push_back(answer);
}

void Dialogs::QueueFolderAnswer(const QString& folder)
{
    Answer answer;
    answer.folder = folder;
    Script().answers.push_back(answer);
}

QList<Dialogs::Request> Dialogs::TakeShown()
{
    // Returns the record and empties it, so the next TakeShown sees only later requests; Shown
    // leaves the record in place.
    QList<Request> shown = Script().shown;
    Script().shown.clear();
    return shown;
}

QList<Dialogs::Request> Dialogs::Shown()
{
    return Script().shown;
}
