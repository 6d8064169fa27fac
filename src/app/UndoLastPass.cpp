#include "app/UndoLastPass.h"

#include "app/Dialogs.h"
#include "organize/JournalFile.h"
#include "organize/PassUndo.h"
#include "settings/Messages.h"

#include <QFileInfo>
#include <QStringList>

void UndoLastPass(QWidget* parent, bool english)
{
    const std::optional<PassRecord> record = LastUndoablePass();
    if (!record) {
        Dialogs::Message(parent, Message(Msg::NoPassToUndo, english));
        return;
    }

    Dialogs::Request request;
    request.instruction = Message(Msg::UndoLastPass, english);
    request.text = Message(record->move ? Msg::UndoMovedBooks : Msg::UndoCopiedBooks, english,
                           QString::number(record->books.size()));
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::UndoButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    if (Dialogs::Task(parent, request) != Dialogs::kYes) return;

    // The books that stay in the collection are named with the reason, one a line.
    QStringList stayed;
    PassUndo undo(*record);
    const UndoSummary summary = undo.Run([&](const UndoRow& row) {
        if (row.outcome == UndoOutcome::TakenBack) return;
        QString line = QFileInfo(row.book.target).fileName() + QStringLiteral(": ") + UndoStatusText(row.reason, english);
        if (!row.detail.IsEmpty()) line += QStringLiteral(" (") + FaultText(row.detail, english) + QLatin1Char(')');
        stayed.append(line);
    });
    QStringList lines{Message(Msg::UndoTakenBack, english, QString::number(summary.takenBack))};
    if (!stayed.isEmpty()) {
        lines.append(Message(Msg::UndoStayed, english, QString::number(summary.kept + summary.failed)));
        lines.append(stayed);
    }
    if (!undo.MarkError().isEmpty()) lines.append(undo.MarkError());
    Dialogs::Message(parent, lines.join(QLatin1Char('\n')),
                     summary.AllTakenBack() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}
