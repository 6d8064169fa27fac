#pragma once
// The record of a pass, so that it can be taken back: a JSON Lines file per pass in the journal
// folder. The first line describes the pass; then, in the order things happened, one line per
// folder the pass made and one per book it filed, each written right after the event.
//
//   {"type":"pass","version":1,"time":"2026-01-02T03:04:05.678Z","mode":"copy","output":"/books/",
//    "options":{"rename":"author-title","levels":["author"],"noFolders":false}}
//   {"type":"folder","path":"/books/Herbert"}
//   {"type":"book","move":false,"source":"/in/dune.epub","target":"/books/Herbert/Herbert - Dune.epub",
//    "size":123456,"mtime":"2025-05-06T07:08:09.123Z"}
//   {"type":"book",...,"edited":{"author":"Frank Herbert","language":"en"}}
//                                         a book filed under values the user set instead of the
//                                         book's own: those values, so the journal says why the
//                                         book is where it is (keys title, author, language, series)
//   {"type":"withdrawn","target":"..."}   a book line whose transfer failed after all
//   {"type":"undone","time":"..."}        written by the undo; the pass cannot be undone twice
//
// A journal is made only when a pass files its first book, so a pass that files nothing (and a
// dry run, which files nothing) leaves none.

#include "organize/TargetPath.h"

#include "settings/Messages.h"

#include <QString>
#include <QStringList>

// $XDG_STATE_HOME/Varnok/journal (an absolute XDG_STATE_HOME only; default ~/.local/state),
// without a final "/".
QString JournalFolder();

// One filed book as the journal has it.
struct JournalBook {
    bool move = false;
    QString source;
    QString target;
    qint64 size = -1;       // of the source before the transfer
    qint64 mtimeMs = 0;     // its modification time, milliseconds since the epoch (UTC)
    MetaEdits edited = {};  // the values it was filed under instead of the book's own
};

class PassJournal {
public:
    // folder: where the journal goes; made (mode 0700) when the first book is recorded.
    explicit PassJournal(QString folder = JournalFolder());
    ~PassJournal();
    PassJournal(const PassJournal&) = delete;
    PassJournal& operator=(const PassJournal&) = delete;

    // What the header line says. Taken when the first line is written.
    void SetPass(const QString& outputDir, const OrganizeOptions& options);

    // Folders the pass made, outermost first. Kept until the next book is recorded, so that a
    // pass that files nothing writes nothing.
    void AddFolders(const QStringList& created);

    // Writes the header (first time), the folders waiting, and the book's line. False when the
    // journal cannot be written; the pass goes on, but cannot be undone (Error() says why).
    bool AddBook(const JournalBook& book);

    // A book recorded by AddBook whose transfer failed after all (its copy was withdrawn).
    void Withdraw(const QString& target);

    // Puts what was written on the disk (the file's data and its folder entry). False on error.
    bool Sync();

    bool Started() const { return m_fd >= 0; }
    bool Failed() const { return !m_error.IsEmpty(); }
    // Why, for the caller to say in its language (FaultText).
    const Fault& Error() const { return m_error; }
    const QString& Path() const { return m_path; }
    int Books() const { return m_books; }

private:
    bool Open();
    bool WriteLines(const QByteArray& lines);
    void Fail(Msg what, const QString& path, int error);

    QString m_folder;
    QString m_path;
    QString m_outputDir;
    OrganizeOptions m_options;
    QStringList m_pendingFolders;
    QByteArray m_line;  // the lines of one AddBook, kept for its capacity
    int m_fd = -1;
    bool m_folderSynced = false;
    int m_books = 0;
    Fault m_error;
};
