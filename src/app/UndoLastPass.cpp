#include "app/UndoLastPass.h"

#include "app/Dialogs.h"
#include "organize/JournalFile.h"
#include "organize/PassUndo.h"
#include "settings/Messages.h"

#include <QFileInfo>
#include <QStringList>

void UndoLastPass(QWidget* parent, bool english)
{
    QString error;
    const std::optional<PassRecord> record = LastUndoablePass(JournalFolder(), &error, english);
    if (!record) {
        // A journal that cannot be read is named, never passed over for an older one.
        if (!error.isEmpty())
            Dialogs::Message(parent, error, Dialogs::Icon::Warning);
        else
            Dialogs::Message(parent, Message(Msg::NoPassToUndo, english));
        return;
    }

    if (JournalInUse(record->path)) {
        Dialogs::Message(parent, Message(Msg::PassStillRunning, english), Dialogs::Icon::Warning);
        return;
    }

    Dialogs::Request request;
    request.instruction = Message(Msg::UndoLastPass, english);
    request.text = Message(record->move ? Msg::UndoMovedBooks : Msg::UndoCopiedBooks, english,
                           QString::number(record->Left()));
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::UndoButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    if (Dialogs::Task(parent, request) != Dialogs::kYes) return;

    // The books that stay in the collection are named with the reason, one a line.
    QStringList stayed;
    PassUndo undo(*record);
    undo.SetEnglish(english);
    const UndoSummary summary = undo.Run([&](const UndoRow& row) {
        if (row.outcome == UndoOutcome::TakenBack) return;
        QString line = QFileInfo(row.book.target).fileName() + QStringLiteral(": ") + UndoStatusText(row.reason, english);
        if (!row.detail.IsEmpty()) line += QStringLiteral(" (") + FaultText(row.detail, english) + QLatin1Char(')');
        stayed.append(line);
    });
    switch (summary.stopped) {
    case UndoSummary::Stop::None:
        break;
    case UndoSummary::Stop::Running:
    case UndoSummary::Stop::Unreadable:
        Dialogs::Message(parent, summary.error, Dialogs::Icon::Warning);
        return;
    case UndoSummary::Stop::Undone:
        Dialogs::Message(parent, Message(Msg::NoPassToUndo, english));
        return;
    }
    QStringList lines{Message(Msg::UndoTakenBack, english, QString::number(summary.takenBack))};
    if (!stayed.isEmpty()) {
        lines.append(Message(Msg::UndoStayed, english, QString::number(summary.kept + summary.failed)));
        lines.append(stayed);
    }
    if (summary.left > 0) lines.append(Message(Msg::UndoLeft, english, QString::number(summary.left)));
    if (!summary.error.isEmpty()) lines.append(summary.error);
    Dialogs::Message(parent, lines.join(QLatin1Char('\n')),
                     summary.AllTakenBack() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}
