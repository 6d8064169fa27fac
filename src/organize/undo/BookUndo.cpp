#include "organize/undo/BookUndo.h"

#include "organize/fs/Descriptor.h"
#include "organize/fs/FileChecks.h"
#include "organize/fs/FileIdentity.h"
#include "organize/fs/FolderCreation.h"
#include "organize/fs/NativePath.h"
#include "organize/transfer/SafeTransfer.h"
#include "organize/fs/TemporaryFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FAT keeps modification times to two seconds: a copy there is that much off its source.
constexpr qint64 kTimeSlackMs = 2000;

// What a path names now. exists false with error ENOENT (or ENOTDIR): nothing is there.
struct Seen {
    bool exists = false;
    int error = 0;
    struct stat st {};

    bool Missing() const { return !exists && (error == ENOENT || error == ENOTDIR); }
    bool SameFile(const Seen& other) const
    {
        return exists && other.exists && st.st_dev == other.st.st_dev && st.st_ino == other.st.st_ino;
    }
};

Seen Look(const QString& path, bool followLinks)
{
    Seen seen;
    const QByteArray native = Native(path);
    seen.exists = (followLinks ? ::stat(native.constData(), &seen.st) : ::lstat(native.constData(), &seen.st)) == 0;
    if (!seen.exists) seen.error = errno;
    return seen;
}

// Whether two paths that lead to one file name it by one folder entry (a folder replaced by a
// link leads there too), rather than by two hard links, of which one may go.
bool SameEntry(const QString& a, const QString& b)
{
    const Seen folderA = Look(QFileInfo(a).path(), true);
    const Seen folderB = Look(QFileInfo(b).path(), true);
    return !folderA.exists || !folderB.exists ||
        (folderA.SameFile(folderB) && QFileInfo(a).fileName() == QFileInfo(b).fileName());
}

QString LinkText(const QString& path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(Native(path).constData(), text.data(), static_cast<size_t>(text.size()));
    if (length < 0) return {};
    text.truncate(length);
    return FromNative(text);
}

// Where the recorded link leads, as the source path would resolve it.
QString LinkDestination(const JournalBook& book)
{
    if (book.link.startsWith(QLatin1Char('/'))) return book.link;
    return QFileInfo(book.source).path() + QLatin1Char('/') + book.link;
}

// A regular file of the size and time the journal gives the book; where the pass found that the
// file system does not keep the time, of the bytes its hash gives.
bool HasBooksIdentity(const Seen& seen, const JournalBook& book, const QString& path)
{
    if (!seen.exists || !S_ISREG(seen.st.st_mode)) return false;
    if (book.size >= 0 && seen.st.st_size != book.size) return false;
    if (std::llabs(Milliseconds(seen.st.st_mtim) - book.mtimeMs) < kTimeSlackMs) return true;
    if (!book.contentHash) return false;
    const UniqueFd file = UniqueFd::ForReading(path, false);
    return file.Is(seen.st) && ContentHash(file.Get()) == book.contentHash;
}

enum class Compare { Equal, Different, Changed, Unreadable };

// Compares the bytes of the two files seen, through descriptors opened on them; Changed when a
// path no longer leads to the file seen.
Compare CompareFiles(const QString& a, const Seen& seenA, bool followA, const QString& b, const Seen& seenB, int& error)
{
    const UniqueFd first = UniqueFd::ForReading(a, followA), second = UniqueFd::ForReading(b, false);
    if (!first.Valid() || !second.Valid()) {
        error = errno;
        return error == ENOENT || error == ELOOP ? Compare::Changed : Compare::Unreadable;
    }
    if (!first.Is(seenA.st) || !second.Is(seenB.st)) return Compare::Changed;
    switch (CompareBytes(first.Get(), second.Get())) {
    case Bytes::Same: return Compare::Equal;
    case Bytes::Different: return Compare::Different;
    case Bytes::Unreadable: break;
    }
    error = errno;
    return Compare::Unreadable;
}

// Whether the folder a book goes back to is on the file system it was on during the pass. A
// folder that is gone is judged by the nearest folder above it that is there: a drive that is not
// mounted leaves its mount point, or the folder above it, on another file system.
bool SourceDriveThere(const JournalBook& book)
{
    if (book.device < 0) return true;  // not recorded (an older journal)
    QString folder = QFileInfo(book.source).path();
    for (;;) {
        const Seen seen = Look(folder, true);
        if (seen.exists) return S_ISDIR(seen.st.st_mode) && static_cast<qint64>(seen.st.st_dev) == book.device;
        if (!seen.Missing()) return true;  // cannot tell; moving back will say why if it fails
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) return false;
        folder = parent;
    }
}

class Judge {
public:
    Judge(const JournalBook& book, bool dryRun) : m_book(book), m_dryRun(dryRun) { m_row.book = book; }

    UndoRow Copy();
    UndoRow Move();

private:
    UndoRow Result(UndoReason reason, const Fault& detail = {})
    {
        m_row.reason = reason;
        m_row.outcome = OutcomeOf(reason);
        m_row.detail = detail;
        return m_row;
    }
    UndoRow SystemError(Msg what, int error) { return Result(UndoReason::SystemError, Fault{what, {}, error}); }
    // What stands at the book's source or target. A reservation that a killed pass or undo left
    // there is cleared before a real undo looks (PassUndo); a dry run sees the place as free too.
    Seen LookAt(const QString& path, bool followLinks) const
    {
        if (m_dryRun && WhatIsAt(Native(path)) == AtName::StaleReservation) {
            Seen free;
            free.error = ENOENT;
            return free;
        }
        return Look(path, followLinks);
    }
    // Deletes the collection's copy, which was seen as seen and compared, when it is still that.
    UndoRow DeleteTarget(const Seen& seen, UndoReason done);
    // Deletes the collection's copy when the file seen at path holds its bytes (done); otherwise
    // the copy stays (differs).
    UndoRow DeleteIfEqual(const QString& path, const Seen& seen, bool followLinks, const Seen& target, UndoReason done,
                          UndoReason differs);
    // The source path holds the recorded link: the copy goes when it holds the bytes of the file
    // the link leads to.
    UndoRow FinishLink(const Seen& target);

    const JournalBook& m_book;
    bool m_dryRun;
    UndoRow m_row;
};

UndoRow Judge::DeleteTarget(const Seen& seen, UndoReason done)
{
    if (m_dryRun) return Result(done);
    const Seen now = Look(m_book.target, false);
    if (!now.SameFile(seen) || now.st.st_size != seen.st.st_size || now.st.st_mtim.tv_sec != seen.st.st_mtim.tv_sec ||
        now.st.st_mtim.tv_nsec != seen.st.st_mtim.tv_nsec)
        return Result(UndoReason::CopyChanged);
    if (::unlink(Native(m_book.target).constData()) != 0) return SystemError(Msg::FaultDeleteCopy, errno);
    AfterStep("copy deleted");
    return Result(done);
}

UndoRow Judge::DeleteIfEqual(const QString& path, const Seen& seen, bool followLinks, const Seen& target,
                             UndoReason done, UndoReason differs)
{
    int error = 0;
    switch (CompareFiles(path, seen, followLinks, m_book.target, target, error)) {
    case Compare::Equal: return DeleteTarget(target, done);
    case Compare::Different:
    case Compare::Changed: return Result(differs);
    case Compare::Unreadable: break;
    }
    return SystemError(Msg::FaultCompareCopy, error ? error : EIO);
}

UndoRow Judge::Copy()
{
    const Seen target = LookAt(m_book.target, false);
    if (!target.exists) {
        if (!target.Missing()) return SystemError(Msg::FaultReadTarget, target.error);
        return Result(UndoReason::CopyGone);
    }
    if (!S_ISREG(target.st.st_mode)) return Result(UndoReason::CopyChanged);
    // A source that was a link is judged by the file it leads to.
    const Seen source = LookAt(m_book.source, true);
    if (!source.exists) {
        if (!source.Missing()) return SystemError(Msg::FaultReadSource, source.error);
        return Result(SourceDriveThere(m_book) ? UndoReason::SourceGone : UndoReason::DriveMissing);
    }
    // The source made a link to the copy, or a second name of it: the copy is the only one.
    if (source.SameFile(target)) return Result(UndoReason::SameFile);
    if (!HasBooksIdentity(target, m_book, m_book.target)) return Result(UndoReason::CopyChanged);
    return DeleteIfEqual(m_book.source, source, true, target, UndoReason::CopyDeleted, UndoReason::CopyChanged);
}

UndoRow Judge::FinishLink(const Seen& target)
{
    const Seen destination = m_dryRun ? Look(LinkDestination(m_book), true) : Look(m_book.source, true);
    if (!destination.exists) {
        if (!destination.Missing()) return SystemError(Msg::FaultReadSource, destination.error);
        return Result(UndoReason::SourceGone);
    }
    if (destination.SameFile(target)) return Result(UndoReason::SameFile);
    const QString path = m_dryRun ? LinkDestination(m_book) : m_book.source;
    return DeleteIfEqual(path, destination, true, target, UndoReason::LinkBack, UndoReason::LinkTargetChanged);
}

UndoRow Judge::Move()
{
    const Seen target = LookAt(m_book.target, false);
    if (!target.exists && !target.Missing()) return SystemError(Msg::FaultReadTarget, target.error);
    const Seen source = LookAt(m_book.source, false);
    if (!source.exists && !source.Missing()) return SystemError(Msg::FaultReadSource, source.error);
    const bool linked = !m_book.link.isNull();
    const bool sourceIsBook = linked
        ? source.exists && S_ISLNK(source.st.st_mode) && LinkText(m_book.source) == m_book.link
        : HasBooksIdentity(source, m_book, m_book.source);

    if (!target.exists) {
        if (sourceIsBook) return Result(UndoReason::AlreadyBack);
        if (source.Missing() && !SourceDriveThere(m_book)) return Result(UndoReason::DriveMissing);
        return Result(UndoReason::NotInCollection);
    }
    if (!HasBooksIdentity(target, m_book, m_book.target)) {
        // Something else stands in the collection; the book itself is home.
        if (sourceIsBook) return Result(UndoReason::AlreadyBack);
        return Result(UndoReason::BookChanged);
    }

    if (source.exists) {
        if (linked) return sourceIsBook ? FinishLink(target) : Result(UndoReason::SourceTaken);
        // Only a regular file can be the book itself; a link there may lead to the copy.
        if (!S_ISREG(source.st.st_mode)) return Result(UndoReason::SourceTaken);
        // Two names of one file (a move by link and unlink cut short): the source name stays. One
        // name reached by two paths (a folder made a link to the collection) is the only one.
        if (source.SameFile(target))
            return SameEntry(m_book.source, m_book.target) ? Result(UndoReason::SameFile)
                                                           : DeleteTarget(target, UndoReason::MovedBack);
        return DeleteIfEqual(m_book.source, source, false, target, UndoReason::MovedBack, UndoReason::SourceTaken);
    }

    // The source path is free.
    if (!SourceDriveThere(m_book)) return Result(UndoReason::DriveMissing);
    if (m_dryRun) return linked ? FinishLink(target) : Result(UndoReason::MovedBack);
    const FolderCreation folder = CreateFolderPath(QFileInfo(m_book.source).path());
    if (!folder.ok) return SystemError(Msg::FaultMakeSourceFolderAgain, folder.error);
    if (!folder.created.isEmpty()) AfterStep("source folder made");
    auto dropFolders = [&] {
        for (qsizetype i = folder.created.size() - 1; i >= 0; --i) ::rmdir(Native(folder.created.at(i)).constData());
    };

    if (linked) {
        if (::symlink(Native(m_book.link).constData(), Native(m_book.source).constData()) != 0) {
            const int error = errno;
            dropFolders();
            if (error == EEXIST) return Result(UndoReason::SourceTaken);
            return SystemError(Msg::FaultMakeLink, error);
        }
        AfterStep("link made");
        return FinishLink(target);
    }
    const TransferResult moved = MoveNoReplace(m_book.target, m_book.source,
                                               [](const TransferResult&) { AfterStep("copy published"); });
    switch (moved.status) {
    case TransferStatus::Done: AfterStep("moved back"); return Result(UndoReason::MovedBack);
    case TransferStatus::TargetExists: dropFolders(); return Result(UndoReason::SourceTaken);
    case TransferStatus::Failed: break;
    }
    dropFolders();
    return Result(UndoReason::SystemError, moved.fault);
}

}  // namespace

UndoRow UndoBook(const JournalBook& book, bool dryRun)
{
    Judge judge(book, dryRun);
    return book.move ? judge.Move() : judge.Copy();
}
