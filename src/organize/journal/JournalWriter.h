#pragma once
// The one writer of pass journals (JournalFormat.h): it creates a journal, appends whole lines to
// it and holds its lock. A pass and an undo of the same journal never write at once: each holds
// an exclusive flock on the journal for as long as it works on it. A new journal is locked before
// it gets its name, so nobody can see a journal whose pass has not locked it yet.

#include "base/Messages.h"

#include <QByteArray>
#include <QString>

class JournalWriter {
public:
    JournalWriter() = default;
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates a new journal named stem + ".jsonl" (or stem-1.jsonl and so on, when that is taken)
    // in folder, which must exist, locked and holding firstLine. False with Error() set.
    bool Create(const QString& folder, const QString& stem, const QByteArray& firstLine);

    enum class Opened {
        Locked,  // the journal is ours until this writer goes
        Busy,    // another process holds the lock: its pass (or another undo) still runs
        Failed,  // cannot be opened; Error() says why
    };
    // Opens an existing journal for an undo, to append to. wait: wait for the lock rather than
    // report Busy. When Busy, undoRunning tells whether the holder is an undo rather than a pass.
    Opened Open(const QString& path, bool wait, bool* undoRunning = nullptr);

    // The open journal, for reading it (ReadJournalFrom); -1 when none is open.
    int Descriptor() const { return m_fd; }

    // Writes the lines (each ending in "\n") at the end of the journal, in one write where the
    // system allows. After a failed write nothing more is written, and what the failed call wrote
    // of its lines is cut off again where the system allows: the journal ends on the whole lines
    // before it (after a kill mid-write it may still end in half a line, which readers leave out).
    bool Append(const QByteArray& lines);

    // Cuts the file to size bytes: only to drop a last line that a crash cut off.
    bool Truncate(qint64 size);

    // Puts what was written on the disk: the data, and the first time also the folder entry.
    bool Sync();

    // Releases the lock and closes the file.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return !m_error.IsEmpty(); }
    const Fault& Error() const { return m_error; }
    const QString& Path() const { return m_path; }

private:
    void Fail(Msg what, const QString& path, int error);

    QString m_path;
    QString m_folder;
    int m_fd = -1;
    bool m_folderSynced = false;
    Fault m_error;
};
