#pragma once
// The one reader of pass journals (JournalFormat.h), and the journal folder as undo sees it.

#include "organize/journal/PassJournal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PassRecord {
    QString path;  // the journal file
    int version = 0;
    QDateTime time;     // when the pass ran (UTC)
    bool move = false;  // the pass's mode as its header says
    QString outputDir;
    QList<JournalBook> books;  // recorded and not failed, in the order the pass met them
    QStringList folders;       // made by the pass, in the order they were made
    bool undone = false;       // every book is back or stays for good
    bool cutOff = false;       // the last line was cut off by a crash and is left out
    qint64 wholeLines = 0;     // bytes up to the end of the last whole line

    // Books an undo has not finished with yet.
    int Left() const;
    // Some book has been taken back, or stays, after an undo, but not every one.
    bool PartlyUndone() const;
};

// What the reader takes of a journal. A book line holds two paths and a few numbers, some hundred
// bytes; a pass of a million books writes well under a gigabyte.
struct JournalReadLimits {
    qint64 lineBytes = 1024 * 1024;
    qint64 fileBytes = qint64(2) * 1024 * 1024 * 1024;
    qint64 readBytes = 64 * 1024;  // read at a time
};
void SetJournalReadLimitsForTesting(const JournalReadLimits& limits);
JournalReadLimits CurrentJournalReadLimits();

// Reads a journal from its content. A last line without its line break is left out (cutOff); any
// other line that is not what a journal holds makes it unreadable: nullopt, with error saying
// which line and why in the language english chooses.
std::optional<PassRecord> ParseJournal(const QByteArray& content, const QString& path, QString* error = nullptr,
                                       bool english = true);

// The same, read from the file at path, a piece at a time: never more than a line of it is held.
// A journal that is no regular file, or goes past the limits, cannot be read.
std::optional<PassRecord> ReadJournal(const QString& path, QString* error = nullptr, bool english = true);
// The same from a descriptor open on the journal (read from its start, whatever its position).
std::optional<PassRecord> ReadJournalFrom(int fd, const QString& path, QString* error = nullptr, bool english = true);

// Whether a pass (or an undo) is working on the journal at path now: it holds the journal's lock.
bool JournalInUse(const QString& path);

struct JournalListing {
    QString path;
    std::optional<PassRecord> record;  // nullopt: it cannot be read (error says why)
    QString error;
    bool inUse = false;  // its pass still runs, or an undo of it does
};

// Every journal in folder, readable or not, newest first.
QList<JournalListing> ListJournals(const QString& folder = JournalFolder(), bool english = true);

// The newest journal in folder that has not been undone; nullopt when there is nothing to undo. A
// journal that cannot be read is passed over for an older one, but never in silence: passedOver
// gets what reading it said (its path and why), newest first.
std::optional<PassRecord> LastUndoablePass(const QString& folder = JournalFolder(), QStringList* passedOver = nullptr,
                                           bool english = true);
