#include "watch/WatchSession.h"

#include "run/Console.h"
#include "run/Interrupt.h"
#include "run/PassRun.h"

#include "epub/ArchiveCheck.h"
#include "formats/BookFormat.h"
#include "organize/fs/FileChecks.h"
#include "organize/fs/FileIdentity.h"
#include "organize/undo/InterruptedPasses.h"
#include "organize/fs/NativePath.h"
#include "organize/pass/OrganizePass.h"
#include "organize/model/TargetPath.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

const QString kCommand = QStringLiteral("watch");

// Time stamps of some file systems are coarse, and a file's change time may lag behind the
// moment its event was read: a search after an overflow looks this far back.
constexpr qint64 kClockSlackMs = 5000;

qint64 CtimeMs(const struct stat& st)
{
    return Milliseconds(st.st_ctim);
}

bool IsZipBook(const QString& path)
{
    switch (FormatOfPath(path)) {
    case BookFormat::Epub:
    case BookFormat::Fb2Zip:
    case BookFormat::Cbz: return true;
    default: return false;
    }
}

QString WatchFailure(int error)
{
    if (error == ENOSPC) return Text(Msg::CliWatchLimitReached);
    return SystemReason(error);
}

}  // namespace

WatchSession::WatchSession(WatchPlan plan, Notifier notify, WatchClock& clock, const QString& journalFolder,
                           const QString& failuresFile)
    : m_plan(std::move(plan)),
      m_clock(clock),
      m_notify(std::move(notify)),
      m_watch(clock),
      m_arrivals(m_plan.quietMs, clock),
      m_putBack(journalFolder),
      m_told(failuresFile)
{
    connect(&m_watch, &FolderWatch::BookArrived, this, [this](const QString& path) {
        struct stat st;
        const bool there = ::stat(Native(path).constData(), &st) == 0;
        // Opened for writing and closed without a change: it stays as it was handled.
        if (there && SeenAlready(path, st)) return;
        // Put back by an undo whose record is read already. Usually the record comes a moment after
        // the book, and the batch it would go with looks again (NotPutBack).
        if (there && m_putBack.Holds(path, st)) {
            m_arrivals.Remove(path);
            return;
        }
        Forget(path);
        m_arrivals.Changed(path);
    });
    connect(&m_watch, &FolderWatch::BookLeft, this, [this](const QString& path) {
        Forget(path);
        m_arrivals.Remove(path);
    });
    connect(&m_watch, &FolderWatch::BookFound, this, [this](const QString& path) {
        struct stat st;
        if (::stat(Native(path).constData(), &st) == 0) Take(path, st, 0);
    });
    connect(&m_watch, &FolderWatch::Overflowed, this, [this](qint64 since) {
        Complain(kCommand, Text(Msg::CliWatchOverflow));
        m_watch.Rescan(
            [this, since](const QString& path, const struct stat& st) { Take(path, st, since - kClockSlackMs); });
    });
    connect(&m_watch, &FolderWatch::RootGone, this, &WatchSession::RootGone);
    connect(&m_watch, &FolderWatch::WatchFailed, this, [](const QString& folder, int error) {
        Complain(kCommand, Text(Msg::CliCannotWatch).arg(folder, WatchFailure(error)));
    });
    connect(&m_arrivals, &Arrivals::BatchReady, this, &WatchSession::FileBatch);
    connect(&m_lookout, &Lookout::FoldersChanged, this, &WatchSession::LookForMissing);
    connect(&m_lookout, &Lookout::MountsChanged, this, &WatchSession::CheckRoots);
}

bool WatchSession::SeenAlready(const QString& path, const struct stat& st) const
{
    const auto seen = m_seen.constFind(path);
    return seen != m_seen.cend() && seen->stamp == FileStamp::Of(st);
}

bool WatchSession::Run()
{
    if (m_watch.InitError() != 0) {
        Complain(kCommand, Text(Msg::CliCannotWatchFolders).arg(SystemReason(m_watch.InitError())));
        return false;
    }
    // A signal writes to the pipe, which wakes the wait; a pass notices the flag between books.
    int wakePipe[2];
    if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        Complain(kCommand, SystemReason(errno));
        return false;
    }
    {
        InterruptGuard guard(wakePipe[1]);
        QSocketNotifier wake(wakePipe[0], QSocketNotifier::Read);
        connect(&wake, &QSocketNotifier::activated, &m_loop, &QEventLoop::quit);

        m_watch.SkipFolder(m_plan.outputFolder);
        // A book that a killed watch left both in a watched folder and in the collection is not
        // met by the search of the folder as a new arrival.
        FinishInterruptedPasses();
        // Nor is a book that undo put back, and a failure told before is not told again.
        m_putBack.Refresh();
        m_told.Load();
        bool outputNoted = false;
        for (const QString& root : std::as_const(m_plan.roots)) {
            if (!outputNoted && LiesInside(m_plan.outputFolder, root)) {
                Complain(kCommand, Text(Msg::CliWatchOutputInside).arg(m_plan.outputFolder, root));
                outputNoted = true;
            }
            if (!Watch(root, !m_plan.newOnly)) {
                m_missing.insert(root, m_clock.WallMs());
                Complain(kCommand, Text(Msg::CliWatchFolderMissing).arg(root));
            }
        }
        // One made since it was looked for is watched now.
        if (!m_missing.isEmpty()) LookForMissing();
        const std::size_t folders = m_watch.FolderCount();
        Complain(
            kCommand,
            Text(folders == 1 ? Msg::CliWatchingOneFolder : Msg::CliWatching).arg(folders).arg(m_plan.outputFolder));
        if (g_organizeInterrupted == 0) m_loop.exec();
    }
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    return true;
}

bool WatchSession::Watch(const QString& root, bool takeBooks, qint64 changedSinceMs)
{
    struct stat st;
    if (::stat(Native(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const int error = m_watch.AddRoot(root, [&](const QString& path, const struct stat& bookStat) {
        if (takeBooks) Take(path, bookStat, changedSinceMs);
    });
    if (error != 0) {
        if (error != ENOENT && error != ENOTDIR)
            Complain(kCommand, Text(Msg::CliCannotWatch).arg(root, WatchFailure(error)));
        return false;
    }
    m_rootIds.insert(root, qMakePair(st.st_dev, st.st_ino));
    return true;
}

void WatchSession::Take(const QString& path, const struct stat& st, qint64 changedSinceMs)
{
    if (changedSinceMs > 0 && CtimeMs(st) < changedSinceMs) return;
    // Handled already as it is, or unreadable as it is: it waits for a change.
    if (SeenAlready(path, st)) return;
    // Where undo put it, as undo left it: the user took it out of the collection.
    if (m_putBack.Holds(path, st)) return;
    m_arrivals.Found(path, CtimeMs(st));
}

QStringList WatchSession::NotPutBack(const QStringList& books) const
{
    QStringList left;
    for (const QString& path : books) {
        struct stat st;
        if (::stat(Native(path).constData(), &st) == 0 && m_putBack.Holds(path, st)) continue;
        left << path;
    }
    return left;
}

void WatchSession::Forget(const QString& path)
{
    m_seen.remove(path);
}

QStringList WatchSession::Finished(const QStringList& books)
{
    QStringList finished;
    for (const QString& path : books) {
        if (!IsBookPath(path)) {
            finished << path;
            continue;
        }
        const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            finished << path;  // the pass says what is wrong with it
            continue;
        }
        // Its writer's close brings it back.
        const bool written = OtherWriters(fd) == OpenWriters::Some;
        // Its writer's next piece brings it back: until then it is as it was, and a search passes
        // it over too. Only a ZIP archive can be checked so (a download that writes its pieces
        // out of order leaves the tail's directory readable); a book of another kind that is not
        // whole yet fails its reading, and its next change brings it back as well.
        const bool whole = written || !IsZipBook(path) || !DamagedEntry(fd);
        ::close(fd);
        if (written) continue;
        if (!whole) {
            m_seen.insert(path, Seen{FileStamp::Of(st), OutcomeCode(Outcome::Unreadable)});
            continue;
        }
        finished << path;
    }
    return finished;
}

void WatchSession::FileBatch(const QStringList& arrived)
{
    if (g_organizeInterrupted != 0) {
        m_loop.quit();
        return;
    }
    // An undo that moved books back into a watched folder records each a moment after moving it:
    // by now, a quiet time later, its record is there.
    m_putBack.Refresh();
    const QStringList books = Finished(NotPutBack(arrived));
    if (books.isEmpty()) return;
    PassRequest request;
    request.command = kCommand;
    request.outputFolder = m_plan.outputFolder;
    request.options = m_plan.options;
    // The output folder may have gone since the last batch (a drive unplugged): the books wait.
    if (const QString problem = OutputFolderProblem(request.outputFolder, false, request.madeFolders);
        !problem.isEmpty()) {
        const QString note = OutputFolderMessage(request.outputFolder, problem);
        if (note != m_outputNote) Complain(kCommand, Text(Msg::CliWatchBooksWait).arg(note));
        m_outputNote = note;
        m_arrivals.Hold(books);
        return;
    }
    m_outputNote.clear();
    // The books filed, and those that could not be filed for a reason other than being there
    // already and have not been told of as they are now.
    QList<FiledBook> filed;
    QList<FailedBook> failed;
    QList<FileIdentity> failedAs;
    // Undo takes back the output folder made at the start with the first batch that filed a book.
    request.madeFolders = m_plan.madeFolders + request.madeFolders;
    request.rows = books;
    request.rowDone = [this, &filed, &failed, &failedAs](const QString& path, const RowResult& result) {
        const bool problem = result.outcome == Outcome::TransferFailed || result.outcome == Outcome::Unreadable;
        if (result.outcome == Outcome::Done) filed << FiledBook{result.title, path, result.target};
        struct stat st;
        if (::stat(Native(path).constData(), &st) == 0) {  // else moved into the collection
            m_seen.insert(path, Seen{FileStamp::Of(st), OutcomeCode(result.outcome)});
            if (problem && !m_told.Told(path, FileIdentity::Of(st))) {
                failed << FailedBook{path, result.detail.isEmpty() ? result.status : result.detail};
                failedAs << FileIdentity::Of(st);
            }
        }
        if (!problem) m_told.Forget(path);
        // Books keep arriving while a long pass runs: hear of them now.
        m_watch.ReadEvents();
    };
    const PassSummary summary = RunPass(request);
    if (summary.filed > 0) m_plan.madeFolders.clear();
    if (Notify(filed, failed)) {
        for (qsizetype i = 0; i < failed.size(); ++i) m_told.Note(failed.at(i).path, failedAs.at(i));
    }
    m_told.Save();
    Prune();
    // A watch lives long and a batch may be large: what it used goes back to the system.
    ::malloc_trim(0);
    if (summary.interrupted || g_organizeInterrupted != 0) m_loop.quit();
}

bool WatchSession::Notify(const QList<FiledBook>& filed, const QList<FailedBook>& failed)
{
    // Books found filed already (a copying watch started again) are no news, and neither is a
    // failure told before.
    if (!m_plan.notify || !m_notify) return false;
    bool shown = true;
    for (const Notice& notice : BatchNotices(filed, failed, m_plan.outputFolder))
        shown = m_notify(notice.summary, notice.body) && shown;
    return shown;
}

void WatchSession::Prune()
{
    // A search after an overflow takes only books changed since the last complete read, less the
    // slack; a book handled before that is never met by it again. Unreadable books are kept until
    // they change or go.
    const qint64 horizonNs = (m_watch.SyncedAt() - 2 * kClockSlackMs) * 1000000;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (it->outcome != OutcomeCode(Outcome::Unreadable) && it->stamp.ctimeNs < horizonNs)
            it = m_seen.erase(it);
        else
            ++it;
    }
}

void WatchSession::Lost(const QString& root)
{
    m_rootIds.remove(root);
    m_missing.insert(root, m_clock.WallMs());
    Complain(kCommand, Text(Msg::CliWatchFolderGone).arg(root));
}

void WatchSession::RootGone(const QString& root)
{
    Lost(root);
    // It may be back already (made anew at once, or a mount point left behind).
    LookForMissing();
}

bool WatchSession::Rewatch(const QString& root, qint64 goneAt)
{
    // With --new-only, the books that were there while it was away are not new.
    if (!Watch(root, true, m_plan.newOnly ? goneAt - kClockSlackMs : 0)) return false;
    m_missing.remove(root);
    Complain(kCommand, Text(Msg::CliWatchFolderBack).arg(root));
    return true;
}

void WatchSession::LookForMissing()
{
    // The folders above are watched before the missing ones are looked for: one that shows up
    // in between (a drive plugged in again, its folder made at once) is either there for the
    // look, or its making is an event. Looked for first, it could come just before the watch
    // above and be waited for forever.
    m_lookout.Await(m_missing.keys());
    const QHash<QString, qint64> missing = m_missing;
    bool back = false;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it) back = Rewatch(it.key(), it.value()) || back;
    if (back) m_lookout.Await(m_missing.keys());
}

void WatchSession::CheckRoots()
{
    // A drive mounted or unmounted on a watched folder makes it another folder on disk.
    const auto roots = m_rootIds;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it) {
        struct stat st;
        const bool there = ::stat(Native(it.key()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (there && st.st_dev == it.value().first && st.st_ino == it.value().second) continue;
        m_watch.RemoveRoot(it.key());
        m_rootIds.remove(it.key());
        if (!there) {
            Lost(it.key());
        } else {
            m_missing.insert(it.key(), m_clock.WallMs());
            Rewatch(it.key(), m_clock.WallMs());
        }
    }
    LookForMissing();
    // The output folder may be back too.
    m_arrivals.Release();
}
