#pragma once
// Reading pass journals back (see PassJournal.h for the format), listing them, and marking one
// as undone.

#include "organize/PassJournal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PassRecord {
    QString path;              // the journal file
    QDateTime time;            // when the pass ran (UTC)
    bool move = false;         // the pass's mode as its header says
    QString outputDir;
    QList<JournalBook> books;  // filed and not withdrawn, in the order they were filed
    QStringList folders;       // made by the pass, in the order they were made
    bool undone = false;
    bool cutOff = false;       // the last line was cut off (the pass was stopped midway) and left out
};

// Reads a journal. A last line without its line break is left out (cutOff); any other line
// that is not what a journal holds makes the journal unreadable. nullopt with error set when the
// file cannot be read or is not a journal; the error is said in the language english chooses.
std::optional<PassRecord> ReadJournal(const QString& path, QString* error = nullptr, bool english = true);

// Every readable journal in folder, newest first.
QList<PassRecord> ListJournals(const QString& folder = JournalFolder());

// The newest journal in folder that has not been undone.
std::optional<PassRecord> LastUndoablePass(const QString& folder = JournalFolder());

// Appends the undone line (after dropping a cut-off last line, which nothing can read) and puts
// it on the disk. False with error set when the file cannot be written.
bool MarkUndone(const QString& path, QString* error = nullptr);
