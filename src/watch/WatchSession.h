#pragma once
// A running watch: the watched folders, the books waiting in them, and the passes that file them,
// one pass (and one journal) per batch of books that arrived together.

#include "watch/Arrivals.h"
#include "watch/BatchNotices.h"
#include "watch/FileStamp.h"
#include "watch/FolderWatch.h"
#include "watch/Lookout.h"
#include "watch/NotifiedFailures.h"
#include "watch/PutBackBooks.h"
#include "watch/WatchClock.h"

#include "organize/model/TargetPath.h"

#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

struct WatchPlan {
    QString outputFolder;     // absolute and clean, without a final "/"; it exists
    QStringList madeFolders;  // the folders made for it at the start: the first pass records them
    QStringList roots;        // absolute and clean, without a final "/"; none inside another
    OrganizeOptions options;
    bool newOnly = false;  // leave the books that are there when the watch starts
    bool notify = true;
    int quietMs = 2000;
};

class WatchSession : public QObject {
    Q_OBJECT
public:
    // Shows a desktop notification: a summary line and a body, which may be empty. False when it
    // could not be shown (no desktop to show it on): a failure is then not taken as told.
    using Notifier = std::function<bool(const QString& summary, const QString& body)>;

    // notify: where the notifications of plan.notify go; clock: the time the watch waits in;
    // journalFolder: where the passes' journals are (and undo's record of books put back);
    // failuresFile: where the failures told are kept.
    explicit WatchSession(WatchPlan plan, Notifier notify = {}, WatchClock& clock = WatchClock::System(),
                          const QString& journalFolder = JournalFolder(),
                          const QString& failuresFile = DefaultNotifiedFailuresPath());

    // Watches until SIGINT or SIGTERM; false when the watch could not begin (said on stderr).
    bool Run();

private:
    // What a book was like when it was last handled (or found unreadable), and its outcome.
    struct Seen {
        FileStamp stamp;
        int outcome = 0;
    };
    // Whether path is, by st, as it was when last handled.
    bool SeenAlready(const QString& path, const struct stat& st) const;

    // Watches root; books already in it wait to be filed when takeBooks holds; with a time, only
    // those that changed since then.
    bool Watch(const QString& root, bool takeBooks, qint64 changedSinceMs = 0);
    // A book met by a search: it waits unless it is as it was when last handled, or as undo put
    // it back.
    void Take(const QString& path, const struct stat& st, qint64 changedSinceMs);
    // The books of a batch that are not, as they are now, where undo put them back.
    QStringList NotPutBack(const QStringList& books) const;
    void FileBatch(const QStringList& books);
    // The books of a batch that are whole and that no process writes any more. The others wait:
    // one still open for writing until it is closed, one whose entries do not read whole until it
    // changes (a download that writes its pieces out of order, closing the file between them).
    QStringList Finished(const QStringList& books);
    // The desktop notifications of a batch: the books filed, and failures not told before. False
    // when they could not be shown.
    bool Notify(const QList<FiledBook>& filed, const QList<FailedBook>& failed);
    // A root is not there any more: it is awaited.
    void Lost(const QString& root);
    void RootGone(const QString& root);
    // Watches a root that was missing since goneAt again; false when it is still not there.
    bool Rewatch(const QString& root, qint64 goneAt);
    void LookForMissing();
    void CheckRoots();
    void Forget(const QString& path);
    // Drops what cannot matter any more to a search after an overflow.
    void Prune();

    WatchPlan m_plan;
    WatchClock& m_clock;
    Notifier m_notify;
    QEventLoop m_loop;
    FolderWatch m_watch;
    Arrivals m_arrivals;
    Lookout m_lookout;
    PutBackBooks m_putBack;
    NotifiedFailures m_told;
    QHash<QString, Seen> m_seen;                    // books handled lately, and unreadable books
    QHash<QString, qint64> m_missing;               // roots not there -> when they went (ms since the epoch)
    QHash<QString, QPair<dev_t, ino_t>> m_rootIds;  // roots watched -> their identity
    QString m_outputNote;                           // the last output-folder problem said
};
