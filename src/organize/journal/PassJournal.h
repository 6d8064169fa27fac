#pragma once
// The pass's side of its journal (the format is in JournalFormat.h): the header, the folders it
// made, and a line per book written before the book's transfer begins, so that a kill at any
// moment leaves no book the journal does not know of.
//
// A journal is made when a pass comes to its first book, so a pass that files nothing (and a
// dry run, which files nothing) leaves none.

#include "organize/journal/JournalFormat.h"
#include "organize/journal/JournalWriter.h"
#include "organize/fs/FileIdentity.h"
#include "organize/model/TargetPath.h"

#include "base/Messages.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// $XDG_STATE_HOME/Varnok/journal (an absolute XDG_STATE_HOME only; default ~/.local/state),
// without a final "/".
QString JournalFolder();

// One book as the journal has it.
struct JournalBook {
    bool move = false;
    QString source;         // absolute
    QString target;         // absolute
    qint64 size = -1;       // of the source before the transfer (a link: of the file it leads to)
    qint64 mtimeMs = 0;     // its modification time, milliseconds since the epoch (UTC)
    qint64 device = -1;     // the file system of the source's folder; -1: not recorded
    QString link;           // a source that was a symbolic link: its text; null otherwise
    MetaEdits edited = {};  // the values it was filed under instead of the book's own
    // The XXH3 hash of the book's bytes, recorded where the target's file system does not keep the
    // time the book had (FAT keeps two seconds; fusefat stamps a renamed file anew): there undo
    // knows the book by what it holds.
    std::optional<quint64> contentHash;

    // As read back: the book's number in its journal, and what the latest undo did with it.
    int number = -1;
    std::optional<UndoReason> undo;
    // What stood at the source path once that undo had taken the book back (links followed), as
    // undo lines of this version record it: nothing has touched the book undo put back while
    // that file is still there with that identity.
    std::optional<FileIdentity> leftAtSource;
};

// What the journal needs to know of a source before its transfer: false (errno set) when the
// source cannot be examined.
bool DescribeSource(const QString& source, JournalBook& book);

class PassJournal {
public:
    // folder: where the journal goes; made (mode 0700) when the first book is recorded.
    explicit PassJournal(QString folder = JournalFolder());
    PassJournal(const PassJournal&) = delete;
    PassJournal& operator=(const PassJournal&) = delete;

    // What the header line says. Taken when the first line is written.
    void SetPass(const QString& outputDir, const OrganizeOptions& options);

    // Folders the pass made, outermost first. Written before the next book's line, so that a pass
    // that files nothing writes nothing.
    void AddFolders(const QStringList& created);
    // Records a folder before the pass makes it, so that a kill right after the folder is made
    // still leaves it to undo (which removes it only when empty).
    void RecordFolder(const QString& folder);

    // Before a book's transfer: writes the header (first time), the folders waiting, and the
    // book's line. Returns the book's number, or -1 when the journal cannot be written (Error()
    // says why); the pass then stops. Relative paths are written absolute.
    int BeginBook(const JournalBook& book);

    // The transfer of book number `book` failed: nothing of it is in the collection.
    void BookFailed(int book);
    // Book number `book` is in the collection with these bytes (ContentHash), on a file system
    // that does not keep its time.
    void BookHash(int book, quint64 hash);

    // Puts what was written on the disk (the file's data and its folder entry). False on error.
    bool Sync();

    // Ends the pass's hold on the journal (also done when the journal goes).
    void Close() { m_writer.Close(); }

    bool Started() const { return m_writer.IsOpen() || !m_writer.Path().isEmpty(); }
    bool Failed() const { return !m_error.IsEmpty(); }
    // Why, for the caller to say in its language (FaultText).
    const Fault& Error() const { return m_error; }
    const QString& Path() const { return m_writer.Path(); }
    int Books() const { return m_books; }

private:
    bool Open();
    bool Write(const QByteArray& lines);
    QString Absolute(const QString& path) const;

    QString m_folder;
    QString m_workingDir;
    QString m_outputDir;
    OrganizeOptions m_options;
    QStringList m_pendingFolders;
    QByteArray m_line;  // the lines of one BeginBook, kept for its capacity
    JournalWriter m_writer;
    int m_books = 0;
    Fault m_error;
};

// Tests stop a pass or an undo right after one of its steps (each step names itself), to see
// what a kill there would leave. An empty function removes the hook.
void SetStepHookForTesting(std::function<void(const char* step)> hook);
// Called after each step of a book by the pass and the undo.
void AfterStep(const char* step);
