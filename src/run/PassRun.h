#pragma once
// One pass as the commands that file books run it (organize, watch): the output folder made ready,
// the books filed in the order given with one line each, Ctrl-C honoured between books, and what
// went wrong around the books said once at the end.

#include "organize/model/TargetPath.h"

#include <QString>
#include <QStringList>
#include <functional>

struct RowResult;

// path made absolute and clean, without a final "/".
QString AbsoluteFolder(const QString& path);

// Whether inner lies below outer (both absolute and clean), after following links where the
// folders exist.
bool LiesInside(const QString& inner, const QString& outer);

// Why the output folder cannot take books: it must exist or be makeable, be a folder and be
// writable by this user. made receives the folders made for it. A dry run makes nothing, so it
// asks of the nearest existing folder what making the rest would need. Empty when the folder is
// fine.
QString OutputFolderProblem(const QString& folder, bool dryRun, QStringList& made);

// The same, as the message "cannot use the output folder DIR: reason".
QString OutputFolderMessage(const QString& folder, const QString& problem);

struct PassRequest {
    QString command;          // the command's name, which its messages begin with
    QStringList rows;         // the books, in the order they are filed
    QString outputFolder;     // absolute, without a final "/"
    QStringList madeFolders;  // the folders made for the output folder, for undo to take back
    OrganizeOptions options;
    MetaEdits edits;    // values that stand in for every book's own
    bool json = false;  // one JSON object per book instead of the tab-separated line
    bool dryRun = false;
    // Called after each book's line, with the book's path as listed.
    std::function<void(const QString& path, const RowResult& result)> rowDone;
};

struct PassSummary {
    int handled = 0;           // books that got their line
    int filed = 0;             // of them, with outcome 1
    bool allDone = false;      // every book was filed (or would be, in a dry run)
    bool flushed = true;       // the copies reached the disk
    bool interrupted = false;  // Ctrl-C or SIGTERM ended the pass early
};

// Runs the pass and says afterwards, on stderr, when it was stopped, when the copies could not be
// written to disk and when the pass cannot be undone.
PassSummary RunPass(const PassRequest& request);
