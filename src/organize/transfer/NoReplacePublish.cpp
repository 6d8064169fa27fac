#include "organize/transfer/NoReplacePublish.h"

#include "organize/fs/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int CallRenameNoReplace(const TransferSeams& seams, const char* from, const char* to)
{
    if (seams.renameNoReplace) return seams.renameNoReplace(from, to);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// The answers by which a file system says it has no such call, rather than that this call failed.
bool NoRenameNoReplace(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool NoHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

}  // namespace

void TransferStepReached(const TransferSeams& seams, TransferStep step)
{
    if (seams.step) seams.step(step);
}

int CallLink(const TransferSeams& seams, const char* from, const char* to)
{
    if (seams.link) return seams.link(from, to);
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

Publish PublishNoReplace(const QByteArray& from, const QByteArray& target, const PublishPlan& plan, int& error)
{
    using Answer = FileSystemAnswers::Answer;
    FileSystemAnswers::Ways& ways = plan.ways;
    if (ways.noReplaceRename != Answer::No) {
        if (CallRenameNoReplace(plan.seams, from.constData(), target.constData()) == 0) {
            ways.noReplaceRename = Answer::Yes;
            return Publish::Done;
        }
        error = errno;
        if (error == EEXIST) return Publish::Exists;
        if (!NoRenameNoReplace(error)) return Publish::Failed;
        ways.noReplaceRename = Answer::No;
    }

    if (ways.hardLink != Answer::No) {
        if (CallLink(plan.seams, from.constData(), target.constData()) == 0) {
            if (plan.ownFile) ways.hardLink = Answer::Yes;
            return Publish::Linked;
        }
        error = errno;
        if (error == EEXIST) return Publish::Exists;
        if (!NoHardLinks(error)) return Publish::Failed;
        // A link to someone else's file may be refused by the system's protection of hard links
        // on a file system that has them; only a refused link of our own file tells about it.
        if (plan.ownFile) ways.hardLink = Answer::No;
    }

    int reservation = -1;
    error = ReserveName(target, reservation);
    if (error == EEXIST) return Publish::Exists;
    if (error != 0) return Publish::Failed;
    TransferStepReached(plan.seams, TransferStep::NameReserved);
    if (!ReservationIntact(reservation, target)) {
        // Another process replaced the reservation meanwhile: what is there now is not ours.
        ::close(reservation);
        return Publish::Exists;
    }
    if (plan.unchanged && !plan.unchanged()) {
        DropReservation(reservation, target);
        return Publish::Changed;
    }
    if (::rename(from.constData(), target.constData()) != 0) {
        error = errno;
        DropReservation(reservation, target);
        return Publish::Failed;
    }
    ::close(reservation);  // the reservation is gone with the rename; so is its lock now
    return Publish::Done;
}
