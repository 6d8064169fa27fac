#include "app/UndoLastPass.h"

#include "app/Dialogs.h"
#include "app/FileList.h"
#include "app/ImageList.h"
#include "organize/journal/JournalFile.h"
#include "organize/undo/PassUndo.h"
#include "base/Messages.h"

#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStringList>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// "Visszavonod a 2026-12-13 08:10-kor a /home/ann/Books mappába másolt 47 könyvet?" / "Take back
// the 47 books copied to /home/ann/Books at 08:10 on 13 Dec 2026?"
QString UndoQuestion(const PassRecord& record, bool english)
{
    const QDateTime local = record.time.toLocalTime();
    const QString when = english
        ? QLocale(QLocale::English, QLocale::UnitedKingdom).toString(local, QStringLiteral("HH:mm 'on' d MMM yyyy"))
        : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QString folder = record.outputDir;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const qsizetype count = record.Left();  // what an undo would still take back
    const Msg msg = record.move ? (count == 1 ? Msg::UndoMovedBook : Msg::UndoMovedBooks)
                                : (count == 1 ? Msg::UndoCopiedBook : Msg::UndoCopiedBooks);
    return Message(msg, english).arg(when, folder, GroupedNumber(count, english));
}

// The rows of this list that the pass of that journal filed, by target.
QHash<QString, QList<QTreeWidgetItem*>> FiledRows(const FileList& list, const QString& journal)
{
    const QString name = QFileInfo(journal).fileName();
    QHash<QString, QList<QTreeWidgetItem*>> rows;
    for (int i = 0, n = list.Count(); i < n; ++i) {
        QTreeWidgetItem* item = list.Row(i);
        if (FileList::FiledJournal(item) == name) rows[FileList::FiledTarget(item)].append(item);
    }
    return rows;
}

// A row whose book came back: it waits to be filed again, and says what happened to it.
void ShowTakenBack(QTreeWidgetItem* item, const UndoRow& row, bool english)
{
    item->setText(FileList::StatusColumn, Message(Msg::UndoneStatus, english));
    item->setToolTip(FileList::StatusColumn, UndoStatusText(row.reason, english));
    item->setText(FileList::OutputColumn, QString());
    FileList::SetImage(item, ImageList::kUndone);
    FileList::ForgetFiled(item);
}

// Why a book stayed in the collection, with the system's words when it refused.
QString StayedReason(const UndoRow& row, bool english)
{
    QString reason = UndoStatusText(row.reason, english);
    if (!row.detail.IsEmpty()) reason += QStringLiteral(" (") + FaultText(row.detail, english) + QLatin1Char(')');
    return reason;
}

// A row whose book stayed in the collection says why.
void ShowStayed(QTreeWidgetItem* item, const UndoRow& row, bool english)
{
    const QString status = StayedReason(row, english);
    item->setText(FileList::StatusColumn, status);
    item->setToolTip(FileList::StatusColumn, status);
    if (row.outcome == UndoOutcome::Failed) FileList::SetImage(item, ImageList::kFailed);
    FileList::ForgetFiled(item);  // its pass cannot be taken back again
}

}  // namespace

void UndoLastPass(QWidget* parent, bool english, FileList& list, const PassStatus& status)
{
    QStringList passedOver;
    const std::optional<PassRecord> record = LastUndoablePass(JournalFolder(), &passedOver, english);
    // A journal that cannot be read is passed over for an older one, and named.
    QStringList said;
    for (const QString& error : std::as_const(passedOver)) said << Message(Msg::JournalPassedOver, english, error);
    if (!record) {
        said << Message(Msg::NoPassToUndo, english);
        Dialogs::Message(parent, said.join(QLatin1Char('\n')),
                         passedOver.isEmpty() ? Dialogs::Icon::None : Dialogs::Icon::Warning);
        return;
    }

    if (JournalInUse(record->path)) {
        Dialogs::Message(parent, Message(Msg::PassStillRunning, english), Dialogs::Icon::Warning);
        return;
    }

    Dialogs::Request request;
    request.instruction = Message(Msg::UndoLastPass, english);
    request.text = UndoQuestion(*record, english);
    if (!said.isEmpty()) request.text += QStringLiteral("\n\n") + said.join(QLatin1Char('\n'));
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::UndoButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    if (Dialogs::Task(parent, request) != Dialogs::kYes) return;

    // The books that stay in the collection are named with the reason, one a line.
    QStringList stayed;
    const QHash<QString, QList<QTreeWidgetItem*>> rows = FiledRows(list, record->path);
    PassUndo undo(*record);
    undo.SetEnglish(english);
    status.progress->setMaximum(std::max<int>(1, static_cast<int>(record->books.size())));
    status.progress->setValue(0);
    int done = 0;
    const UndoSummary summary = undo.Run([&](const UndoRow& row) {
        status.progress->setValue(++done);
        const bool back = row.outcome == UndoOutcome::TakenBack;
        for (QTreeWidgetItem* item : rows.value(row.book.target))
            back ? ShowTakenBack(item, row, english) : ShowStayed(item, row, english);
        if (back) return;
        stayed.append(QFileInfo(row.book.target).fileName() + QStringLiteral(": ") + StayedReason(row, english));
    });
    switch (summary.stopped) {
    case UndoSummary::Stop::None: break;
    case UndoSummary::Stop::Running:
    case UndoSummary::Stop::Unreadable: Dialogs::Message(parent, summary.error, Dialogs::Icon::Warning); return;
    case UndoSummary::Stop::Undone: Dialogs::Message(parent, Message(Msg::NoPassToUndo, english)); return;
    }
    status.rowPane->setText(Message(Msg::UndoSummary, english)
                                .arg(GroupedNumber(summary.takenBack, english), GroupedNumber(summary.kept, english),
                                     GroupedNumber(summary.failed, english)));
    status.namePane->setText(Message(Msg::Ready, english));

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
