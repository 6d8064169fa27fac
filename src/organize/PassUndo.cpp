/*
 * Undoes one filing pass from its journal record. Run walks the record's books in order, TakeBack
 * decides and carries out each book's reversal, and RemoveFolders then clears the pass's folders
 * that are left empty. A moved book is renamed back with MoveNoReplace after its source folder is
 * made again. A copy is unlinked only after lstat, a regular-file check and a byte comparison show
 * it still matches its source. A dry run follows the same decisions but stops before each change,
 * and it neither removes folders nor marks the journal.
 */
#include "organize/PassUndo.h"

#include "organize/FolderCreation.h"
#include "organize/NativePath.h"
#include "organize/SafeTransfer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat: a link counts as what it is, not what it points to.
bool Lstat(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0;
}

// Opens path for reading by its own bytes (QFile would name another file when they are not UTF-8).
bool OpenByBytes(QFile& file, const QString& path)
{
    // O_NONBLOCK keeps open from waiting when the path is a FIFO with no writer.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // On success QFile owns fd and closes it; on failure it is closed here so it does not leak.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}

// Whether two regular files hold the same bytes. errno is set when either cannot be read.
bool SameBytes(const QString& a, const QString& b, bool& readable)
{
    // readable stays false when either open fails, so the caller can tell "cannot read" apart from
    // "differs".
    readable = false;
    QFile first, second;
    if (!OpenByBytes(first, a) || !OpenByBytes(second, b)) return false;
    // Different sizes settle the answer without reading any data.
    if (first.size() != second.size()) {
        readable = true;
        return false;
    }
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const QByteArray x = first.read(kChunk);
        const QByteArray y = second.read(kChunk);
        // A failed read also shows up as a mismatch, so the error state decides whether the
        // difference is real.
        if (x != y) {
            readable = first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
            return false;
        }
        // Both reads came back empty together, at the end of both files or after errors; the error
        // state decides which.
        if (x.isEmpty()) {
            readable = first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
            return readable;
        }
    }
}

}  // namespace

QString UndoStatusText(UndoReason reason, bool english)
{
    switch (reason) {
    case UndoReason::MovedBack:
        return english ? QStringLiteral("moved back") : QStringLiteral("visszakerült a helyére");
    case UndoReason::CopyDeleted:
        return english ? QStringLiteral("copy deleted") : QStringLiteral("a másolat törölve");
    case UndoReason::CopyGone:
        return english ? QStringLiteral("the copy is gone already") : QStringLiteral("a másolat már nincs meg");
    case UndoReason::SourceTaken:
        return english ? QStringLiteral("kept: the source path is taken")
                       : QStringLiteral("maradt: a forrás helyén már más van");
    case UndoReason::CopyChanged:
        return english ? QStringLiteral("kept: the copy differs from its source")
                       : QStringLiteral("maradt: a másolat eltér a forrásától");
    case UndoReason::SourceGone:
        return english ? QStringLiteral("kept: its source is gone") : QStringLiteral("maradt: a forrása már nincs meg");
    case UndoReason::NotInCollection:
        return english ? QStringLiteral("not in the collection any more")
                       : QStringLiteral("már nincs a gyűjteményben");
    case UndoReason::SystemError:
        return english ? QStringLiteral("could not be taken back") : QStringLiteral("nem sikerült visszavonni");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

UndoRow PassUndo::TakeBack(const JournalBook& book) const
{
    UndoRow row;
    row.book = book;
    // Fills the one row and returns it by value, so every exit carries the book along with its
    // outcome.
    auto result = [&](UndoOutcome outcome, UndoReason reason, const Fault& detail = {}) {
        row.outcome = outcome;
        row.reason = reason;
        row.detail = detail;
        return row;
    };
    auto systemError = [&](Msg what, int error) {
        return result(UndoOutcome::Failed, UndoReason::SystemError, Fault{what, {}, error});
    };

    struct stat target;
    const bool targetThere = Lstat(book.target, target);
    // Only ENOENT means the target is absent; any other lstat failure is reported instead of being
    // taken as gone.
    if (!targetThere && errno != ENOENT) return systemError(Msg::FaultReadTarget, errno);

    if (book.move) {
        if (!targetThere) return result(UndoOutcome::Failed, UndoReason::NotInCollection);
        struct stat source;
        // Anything at the source path blocks the move, even a dangling link, because lstat does
        // not follow it.
        if (Lstat(book.source, source)) return result(UndoOutcome::Kept, UndoReason::SourceTaken);
        // The dry run assumes success, although the real move could still find the path taken or
        // fail.
        if (m_dryRun) return result(UndoOutcome::TakenBack, UndoReason::MovedBack);
        // created lists only the folders this call made, so the cleanup below leaves folders that
        // already existed alone.
        const FolderCreation folder = CreateFolderPath(QFileInfo(book.source).path());
        if (!folder.ok) return systemError(Msg::FaultMakeSourceFolderAgain, folder.error);
        const TransferResult moved = MoveNoReplace(book.target, book.source);
        if (moved.status != TransferStatus::Done) {
            // The folders made for nothing go again.
            for (qsizetype i = folder.created.size() - 1; i >= 0; --i) ::rmdir(Native(folder.created.at(i)).constData());
        }
        switch (moved.status) {
        case TransferStatus::Done:
            return result(UndoOutcome::TakenBack, UndoReason::MovedBack);
        // Something appeared at the source path between the lstat above and the move.
        case TransferStatus::TargetExists:
            return result(UndoOutcome::Kept, UndoReason::SourceTaken);
        case TransferStatus::Failed:
            break;
        }
        return result(UndoOutcome::Failed, UndoReason::SystemError, moved.fault);
    }

    // A copy that is already missing counts as taken back, because nothing is left to delete.
    if (!targetThere) return result(UndoOutcome::TakenBack, UndoReason::CopyGone);
    struct stat source;
    if (!Lstat(book.source, source)) {
        if (errno == ENOENT) return result(UndoOutcome::Kept, UndoReason::SourceGone);
        return systemError(Msg::FaultReadSource, errno);
    }
    // A target that is no longer a regular file, such as a link or folder now standing there, is
    // kept as changed.
    if (!S_ISREG(target.st_mode)) return result(UndoOutcome::Kept, UndoReason::CopyChanged);
    bool readable = false;
    if (!SameBytes(book.source, book.target, readable)) {
        // errno can be 0 when the failure came from a QFile read, so EIO is reported in that case.
        if (!readable) return systemError(Msg::FaultCompareCopy, errno ? errno : EIO);
        return result(UndoOutcome::Kept, UndoReason::CopyChanged);
    }
    if (m_dryRun) return result(UndoOutcome::TakenBack, UndoReason::CopyDeleted);
    if (::unlink(Native(book.target).constData()) != 0) return systemError(Msg::FaultDeleteCopy, errno);
    return result(UndoOutcome::TakenBack, UndoReason::CopyDeleted);
}

int PassUndo::RemoveFolders() const
{
    // Deepest first: a folder's subfolders are longer paths than the folder itself.
    QStringList folders = m_record.folders;
    // Example: "/a/b/" (length 5) sorts before "/a/" (length 3), so a child is tried before its
    // parent; stable_sort keeps the record order among equal lengths.
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    int removed = 0;
    for (const QString& folder : std::as_const(folders)) {
        // rmdir removes only an empty folder, and never follows a link.
        if (::rmdir(Native(folder).constData()) == 0) ++removed;
    }
    return removed;
}

UndoSummary PassUndo::Run(const std::function<void(const UndoRow&)>& rowDone)
{
    UndoSummary summary;
    // A journal that is already undone returns an all-zero summary and never calls rowDone.
    if (m_record.undone) return summary;
    for (const JournalBook& book : std::as_const(m_record.books)) {
        const UndoRow row = TakeBack(book);
        // Every row adds to reasons, including failed and kept rows.
        ++summary.reasons[row.reason];
        switch (row.outcome) {
        case UndoOutcome::TakenBack: ++summary.takenBack; break;
        case UndoOutcome::Kept: ++summary.kept; break;
        case UndoOutcome::Failed: ++summary.failed; break;
        }
        if (rowDone) rowDone(row);
    }
    if (m_dryRun) return summary;
    summary.foldersRemoved = RemoveFolders();
    // A failure to mark the journal counts as one extra failure; m_markError holds its reason.
    if (!MarkUndone(m_record.path, &m_markError)) ++summary.failed;
    return summary;
}
