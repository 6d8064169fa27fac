#pragma once
// Books that have arrived in a watched folder and wait to be filed. A book is ready once its size
// and times have stayed the same for the quiet time; books that arrive together go together: a
// batch is taken when no book has changed for the quiet time, or, while books keep coming, when
// the first has waited two quiet times. The timer runs only while a book waits.

#include "watch/FileStamp.h"
#include "watch/WatchClock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Arrivals : public QObject {
    Q_OBJECT
public:
    // clock: the time the quiet time is measured in.
    explicit Arrivals(int quietMs, WatchClock& clock = WatchClock::System());

    // A book was closed after writing or moved in: its quiet time starts now.
    void Changed(const QString& path);
    // A book met by a search of its folder: it has been as it is since ctimeMs (ms since the
    // epoch), so one that has not changed for the quiet time is ready at once.
    void Found(const QString& path, qint64 ctimeMs);
    void Remove(const QString& path);
    bool Contains(const QString& path) const { return m_waiting.contains(path); }
    std::size_t Size() const { return static_cast<std::size_t>(m_waiting.size()); }

    // Books that could not be filed for a reason of the output folder: they wait without a timer
    // and go with the next batch, or when Release() is called.
    void Hold(const QStringList& paths);
    void Release();

    int QuietMs() const { return m_quietMs; }

signals:
    // The books, in the order they arrived. They no longer wait.
    void BatchReady(const QStringList& books);

private:
    struct Waiting {
        quint64 order = 0;     // arrival order
        qint64 firstAt = 0;    // when it began to wait (steady ms)
        qint64 changedAt = 0;  // when it was last seen to change (steady ms)
        FileStamp stamp;
        bool held = false;
    };

    void Add(const QString& path, qint64 changedAt);
    // The file as it is now; false when it is gone, not a file, or empty (a browser's placeholder).
    static bool Look(const QString& path, FileStamp& stamp);
    void Check();
    void Schedule();

    int m_quietMs;
    int m_maxWaitMs;
    WatchClock& m_clock;
    std::unique_ptr<WatchClock::Timer> m_timer;
    QHash<QString, Waiting> m_waiting;
    quint64 m_nextOrder = 0;
};
