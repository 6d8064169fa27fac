#include "organize/transfer/SafeTransfer.h"

#include "organize/transfer/FileCopy.h"
#include "organize/fs/Descriptor.h"
#include "organize/fs/FileIdentity.h"
#include "organize/fs/NativePath.h"
#include "organize/transfer/NoReplacePublish.h"
#include "organize/fs/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray ParentFolder(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

TransferResult Fail(int error, Msg what)
{
    TransferResult result;
    result.status = TransferStatus::Failed;
    result.error = error;
    result.fault = Fault{what, {}, error};
    return result;
}

TransferResult Fail(const Fault& fault)
{
    TransferResult result;
    result.status = TransferStatus::Failed;
    result.error = fault.error;
    result.fault = fault;
    return result;
}

// How a copy is made.
struct CopyPlan {
    bool durable = false;    // on disk, data and name, before the copy counts as done
    bool keepOwner = false;  // a move: mode bits as they are and, for root, owner and group
    const TransferSeams& seams;
    FileSystemAnswers* answers = nullptr;  // what the file systems said before; null: nothing
};

void NoteSource(TransferResult& result, const struct stat& source)
{
    result.sourceSize = source.st_size;
    result.sourceMtimeMs = Milliseconds(source.st_mtim);
}

TransferResult Exists()
{
    TransferResult result;
    result.status = TransferStatus::TargetExists;
    result.error = EEXIST;
    result.fault = Fault{Msg::FaultTargetExists, {}, 0};
    return result;
}

bool PathTaken(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The process's file-creation mask, read without changing it (umask() would, for a moment).
mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        mode_t value = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, "Umask:", 6) == 0)
                    value = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            std::fclose(status);
        }
        return value;
    }();
    return mask;
}

// Gives the copy the source's mode bits and, when asked and allowed (root), its owner and group,
// as mv does; otherwise the mode bits less the umask, as cp does. The modification time goes
// with the copy either way: a library sorts by it.
void TakeOver(int out, const struct stat& source, bool keepOwner)
{
    mode_t mode = source.st_mode & 0777 & ~CurrentUmask();
    if (keepOwner) {
        mode = source.st_mode & 0777;
        // Only root may give a file away; the set-id bits stay only with the owner they were for.
        if (::geteuid() == 0 && ::fchown(out, source.st_uid, source.st_gid) == 0) mode = source.st_mode & 07777;
    }
    ::fchmod(out, mode);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out, times);
}

// Whether out holds all of the source and the source's path still names that file as opened.
bool CopyStillTrue(int out, const SourceFile& source)
{
    struct stat copy;
    return ::fstat(out, &copy) == 0 && copy.st_size == source.Status().st_size && source.Unchanged();
}

std::function<int(int)>& UnnamedOpenOverride()
{
    static std::function<int(int)> open;
    return open;
}

// An unnamed file in the folder, which the kernel frees if it is never given a name: a crash at
// any moment leaves nothing behind. -1 with errno set when the file system refuses.
int OpenUnnamed(int folder, const TransferSeams& seams)
{
    if (seams.openUnnamed) return seams.openUnnamed(folder);
    if (UnnamedOpenOverride()) return UnnamedOpenOverride()(folder);
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Whether a refusal of an unnamed file means that this file system has none (old kernels open
// the folder itself and say EISDIR), rather than that no file can be made here at all.
bool UnnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Gives the unnamed file fd the name target; linkat never replaces a name.
Publish LinkUnnamed(int fd, const QByteArray& target, const TransferSeams& seams, int& error)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (CallLink(seams, self, target.constData()) == 0) return Publish::Done;
    error = errno;
    if (error == ENOENT && !seams.link) {
        // No /proc: linking the descriptor itself needs a capability, but may be permitted.
        if (::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0) return Publish::Done;
        error = errno;
    }
    return error == EEXIST ? Publish::Exists : Publish::Failed;
}

enum class TempKind { Unnamed, Named };

// Copies in into a new temporary file in folder and publishes it as target. With
// TempKind::Unnamed, fallback is set (and nothing is changed) when the file system cannot give
// the file a name that way, so that the caller can try a named temporary file instead.
// The copy is published only when CopyStillTrue; otherwise the fault is Msg::FaultBookChanged.
TransferResult CopyThroughTemporary(const SourceFile& source, int folder, const QByteArray& folderPath,
                                    const QByteArray& targetPath, const CopyPlan& plan, TempKind kind,
                                    FileSystemAnswers::Ways& ways, bool& fallback)
{
    fallback = false;
    QByteArray tempPath;
    UniqueFd out;
    if (kind == TempKind::Unnamed) {
        out = UniqueFd(OpenUnnamed(folder, plan.seams));
        if (!out.Valid()) {
            if (UnnamedUnsupported(errno)) {
                ways.unnamedFile = FileSystemAnswers::Answer::No;
                fallback = true;
                return {};
            }
            return Fail(errno, Msg::FaultCreateFileInTarget);
        }
    } else {
        // Hidden, so that a crash mid-copy leaves nothing that looks like a book, and locked, so
        // that a later pass can tell it from one that is being written (TemporaryFiles.h).
        TemporaryFile temp = MakeTemporaryFile(folderPath);
        if (temp.fd < 0) return Fail(temp.error, Msg::FaultCreateFileInTarget);
        out = UniqueFd(temp.fd);
        tempPath = temp.path;
    }
    TransferStepReached(plan.seams, TransferStep::TemporaryMade);

    // The name goes while the lock is still held, so that no cleaner takes a file being written.
    auto abandon = [&](int error, Msg what) {
        if (!tempPath.isEmpty()) ::unlink(tempPath.constData());
        out.Reset();
        return Fail(error, what);
    };

    if (const int error = CopyData(source.Descriptor(), out.Get())) {
        TransferResult failed = abandon(error, Msg::FaultCopy);
        failed.cancelled = error == EINTR && CopyCancelled();
        return failed;
    }
    TakeOver(out.Get(), source.Status(), plan.keepOwner);
    if (plan.durable) {
        if (::fdatasync(out.Get()) != 0) return abandon(errno, Msg::FaultFlush);
    } else {
        // The pass flushes the whole file system at its end; starting the write-back of this file
        // now lets the disk work while the next books are read, so that flush has little left.
        ::sync_file_range(out.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    TransferStepReached(plan.seams, TransferStep::DataWritten);

    if (plan.seams.beforePublish) plan.seams.beforePublish();
    // As late as can be: from here on the copy has its name, and the source was as it is now.
    if (!CopyStillTrue(out.Get(), source)) return abandon(0, Msg::FaultBookChanged);

    int error = 0;
    if (kind == TempKind::Unnamed) {
        switch (LinkUnnamed(out.Get(), targetPath, plan.seams, error)) {
        case Publish::Done:
        case Publish::Linked: break;
        case Publish::Exists: return Exists();
        case Publish::Changed:
        case Publish::Failed:
            if (error == ENOENT || error == EPERM) {
                // The file system has unnamed files, but this process cannot name one.
                ways.unnamedFile = FileSystemAnswers::Answer::No;
                fallback = true;
                return {};
            }
            return abandon(error, Msg::FaultNameTarget);
        }
        ways.unnamedFile = FileSystemAnswers::Answer::Yes;
        TransferStepReached(plan.seams, TransferStep::Published);
        if (out.Close() != 0) {
            const int closeError = errno;
            ::unlink(targetPath.constData());
            return Fail(closeError, Msg::FaultCopy);
        }
    } else {
        // The lock stays until the file has its name: the descriptor is closed only after.
        const PublishPlan publish{ways, true, plan.seams, [&] { return source.Unchanged(); }};
        switch (PublishNoReplace(tempPath, targetPath, publish, error)) {
        case Publish::Done: break;
        case Publish::Linked: ::unlink(tempPath.constData()); break;
        case Publish::Exists: abandon(0, Msg::FaultCopy); return Exists();
        case Publish::Changed: return abandon(0, Msg::FaultBookChanged);
        case Publish::Failed: return abandon(error, Msg::FaultNameTarget);
        }
        TransferStepReached(plan.seams, TransferStep::Published);
        if (out.Close() != 0) {
            const int closeError = errno;
            ::unlink(targetPath.constData());
            return Fail(closeError, Msg::FaultCopy);
        }
    }
    if (plan.durable && ::fsync(folder) != 0) {
        const int syncError = errno;
        ::unlink(targetPath.constData());
        return Fail(syncError, Msg::FaultFlush);
    }

    TransferResult result;
    result.status = TransferStatus::Done;
    result.copied = true;
    result.kind = TransferKind::Copied;
    return result;
}

// What stands at target, unless it is a reservation left by a process that died, which goes.
bool TargetTaken(const QByteArray& target)
{
    return PathTaken(target) && !ClearStaleReservation(target);
}

// Copies source into a temporary file beside target and publishes it. When plan.durable, the data
// and the new name are on disk before this returns.
TransferResult CopyAndPublish(const SourceFile& source, const QString& target, const CopyPlan& plan)
{
    if (!source.IsOpen()) return Fail(source.Error());
    const QByteArray targetPath = Native(target);
    if (TargetTaken(targetPath)) return Exists();

    const QByteArray folderPath = ParentFolder(targetPath);
    UniqueFd folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return Fail(errno, Msg::FaultOpenTargetFolder);
    struct stat folderStat;
    if (::fstat(folder.Get(), &folderStat) != 0) return Fail(errno, Msg::FaultReadTargetFolder);

    FileSystemAnswers own;
    FileSystemAnswers::Ways& ways = (plan.answers ? *plan.answers : own).Of(folderStat.st_dev);
    bool fallback = ways.unnamedFile == FileSystemAnswers::Answer::No;
    TransferResult result;
    if (!fallback)
        result = CopyThroughTemporary(source, folder.Get(), folderPath, targetPath, plan, TempKind::Unnamed, ways,
                                      fallback);
    if (fallback)
        result = CopyThroughTemporary(source, folder.Get(), folderPath, targetPath, plan, TempKind::Named, ways,
                                      fallback);
    if (result.status == TransferStatus::Done) {
        result.targetDevice = folderStat.st_dev;
        NoteSource(result, source.Status());
    }
    return result;
}

// The move across file systems: a durable copy, then the source goes. If the source changed
// meanwhile or will not go, the copy is withdrawn, so the book stays exactly once.
TransferResult MoveByCopy(const SourceFile& source, const QString& target,
                          const std::function<void(const TransferResult&)>& beforeSourceRemoved,
                          const TransferSeams& seams, FileSystemAnswers* answers)
{
    TransferResult result = CopyAndPublish(source, target, CopyPlan{true, true, seams, answers});
    if (result.status != TransferStatus::Done) return result;
    if (beforeSourceRemoved) beforeSourceRemoved(result);
    if (seams.beforeSourceRemoved) seams.beforeSourceRemoved();
    const QByteArray targetPath = Native(target);
    if (!source.Unchanged()) {
        // What would be removed is no longer the book that was copied.
        ::unlink(targetPath.constData());
        return Fail(0, Msg::FaultBookChanged);
    }
    if (::unlink(Native(source.Path()).constData()) != 0) {
        const int error = errno;
        ::unlink(targetPath.constData());
        return Fail(error, Msg::FaultRemoveSource);
    }
    result.copied = false;  // already on disk
    result.kind = TransferKind::MovedByCopy;
    return result;
}

}  // namespace

void SetUnnamedOpenForTesting(std::function<int(int folder)> open)
{
    UnnamedOpenOverride() = std::move(open);
}

TransferResult CopyNoReplace(const SourceFile& source, const QString& target, const TransferSeams& seams,
                             FileSystemAnswers* answers)
{
    return CopyAndPublish(source, target, CopyPlan{false, false, seams, answers});
}

TransferResult CopyNoReplace(const QString& source, const QString& target)
{
    return CopyNoReplace(SourceFile::Open(source), target);
}

TransferResult MoveNoReplace(const QString& source, const QString& target)
{
    return MoveNoReplace(SourceFile::Open(source), target);
}

TransferResult MoveNoReplace(const QString& source, const QString& target,
                             const std::function<void(const TransferResult&)>& beforeSourceRemoved)
{
    return MoveNoReplace(SourceFile::Open(source), target, beforeSourceRemoved);
}

TransferResult MoveNoReplace(const SourceFile& source, const QString& target,
                             const std::function<void(const TransferResult&)>& beforeSourceRemoved,
                             const TransferSeams& seams, FileSystemAnswers* answers)
{
    if (!source.IsOpen()) return Fail(source.Error());
    const QByteArray sourcePath = Native(source.Path());
    const QByteArray targetPath = Native(target);
    struct stat sourceStat;
    if (::lstat(sourcePath.constData(), &sourceStat) != 0) return Fail(errno, Msg::FaultReadSource);
    // A listed link stands for the book it leads to: the collection gets the book itself (a
    // renamed link would lead nowhere from its new folder), and the link is what goes.
    if (S_ISLNK(sourceStat.st_mode)) return MoveByCopy(source, target, beforeSourceRemoved, seams, answers);
    if (TargetTaken(targetPath)) return Exists();

    TransferResult done;
    done.status = TransferStatus::Done;
    done.kind = TransferKind::Renamed;
    NoteSource(done, source.Status());
    // A target folder on another device will see a copy, whose own seam comes between the copy
    // and its publishing. (The rename is tried all the same: devices can differ on one file system.)
    struct stat folderStat;
    const bool folderKnown = ::stat(ParentFolder(targetPath).constData(), &folderStat) == 0;
    const bool otherDevice = folderKnown && folderStat.st_dev != source.Status().st_dev;
    if (seams.beforePublish && !otherDevice) seams.beforePublish();
    // The rename takes whatever the path names when it happens; asked right before, the answer
    // holds for as long as the kernel takes between two calls.
    if (!source.Unchanged()) return Fail(0, Msg::FaultBookChanged);

    // Within one file system the answers are those of the target's: that is where the name is made.
    FileSystemAnswers own;
    FileSystemAnswers::Ways& ways =
        (answers ? *answers : own).Of(folderKnown ? folderStat.st_dev : source.Status().st_dev);
    int error = 0;
    switch (PublishNoReplace(sourcePath, targetPath,
                             PublishPlan{ways, false, seams, [&] { return source.Unchanged(); }}, error)) {
    case Publish::Done: TransferStepReached(seams, TransferStep::Published); return done;
    case Publish::Linked:
        TransferStepReached(seams, TransferStep::Published);
        if (::unlink(sourcePath.constData()) != 0) {
            error = errno;
            ::unlink(targetPath.constData());
            return Fail(error, Msg::FaultRemoveSource);
        }
        return done;
    case Publish::Exists: return Exists();
    case Publish::Changed: return Fail(0, Msg::FaultBookChanged);
    case Publish::Failed: break;
    }
    if (error == EXDEV) return MoveByCopy(source, target, beforeSourceRemoved, seams, answers);
    return Fail(error, Msg::FaultMove);
}

int FlushFileSystem(const QString& folder)
{
    const QByteArray path = Native(folder);
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return errno;
    return ::syncfs(fd.Get()) == 0 ? 0 : errno;
}
