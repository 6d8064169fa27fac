#pragma once
// Books that undo put back where a pass had found them, as the journals record them. A watch
// leaves such a book where it is until it changes: otherwise it would file again, within seconds
// or at its next start, what the user has just taken back.
//
// A book counts as put back while the file at its source path is the one undo left there: the same
// file with the same size and times (undo lines record it, JournalFormat.h). Writing to it, or
// moving or renaming it in anew, gives it a new change time, which no program can set back, and
// so makes it a new arrival. Undo lines of older versions recorded nothing of the kind; there the
// size and modification time the pass found stand in.
//
// The journals are read once, at the first look, and then only those that changed: the journal
// folder is watched through inotify and what it says is read without waiting whenever the index
// is consulted, so that the watch's event loop needs no part in it.

#include "organize/fs/FileIdentity.h"
#include "organize/journal/PassJournal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <sys/stat.h>

class PutBackBooks {
public:
    explicit PutBackBooks(QString journalFolder = JournalFolder());
    ~PutBackBooks();
    PutBackBooks(const PutBackBooks&) = delete;
    PutBackBooks& operator=(const PutBackBooks&) = delete;

    // Brings the index up to date with the journal folder: everything the first time (and after
    // the kernel lost changes), afterwards only the journals that changed. Cheap when none did:
    // one read of the queue.
    void Refresh();

    // Whether the file at path, as stat (links followed) says of it, is a book undo put back there
    // and that nothing has changed since, by the index as the last Refresh left it. A lookup only,
    // so that a search of a large folder asks it of every book at no cost.
    bool Holds(const QString& path, const struct stat& st) const;

    // How many journals have been read in all, for telling that an unchanged one is not read again.
    int JournalsRead() const { return m_reads; }

private:
    struct PutBack {
        std::optional<FileIdentity> left;  // as the undo line recorded it
        qint64 size = -1;                  // else: as the pass found the book
        qint64 mtimeMs = 0;
    };
    struct Journal {
        FileIdentity stamp;                    // the journal file as it was when read
        QList<QPair<QString, PutBack>> books;  // source path -> what undo left there
    };

    bool WatchFolder();
    // Reads the events queued; false when the whole folder must be looked through again.
    bool ReadEvents(QSet<QString>& changed);
    void ScanAll();
    // Reads the journal of that name again when it is not as it was read; drops it when gone.
    // True when the index changed.
    bool Update(const QString& name);
    void Reindex();

    QString m_folder;
    int m_fd = -1;
    int m_wd = -1;
    bool m_scanned = false;
    QHash<QString, Journal> m_journals;      // by file name
    QHash<QString, QList<PutBack>> m_paths;  // source path -> the books put back there
    int m_reads = 0;
};
