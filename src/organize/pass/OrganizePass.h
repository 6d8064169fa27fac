#pragma once
// The organize pass: for each listed book, open it, compose its target and copy or move it there.
// One implementation drives both the main window and varnok-cli through OrganizeHost.

#include "organize/pass/DryRunPrediction.h"
#include "organize/fs/FileSystemAnswers.h"
#include "organize/transfer/SafeTransfer.h"
#include "organize/pass/TargetFolders.h"
#include "organize/journal/PassJournal.h"
#include "organize/model/TargetPath.h"

#include <QString>
#include <functional>
#include <QHash>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

// The outcome of one row. The numbers are the codes the command line prints.
class ReadAhead;

enum class Outcome {
    None = 0,            // not a book's path (IsBookPath): the row is left as it is
    Done = 1,            // copied or moved
    TransferFailed = 2,  // the copy or move failed; nothing is left under the target name
    TargetExists = 3,    // a file already stands at the target path; nothing transferred
    Unreadable = 4,      // the book cannot be read, or its target folder cannot be made
};

// The outcome's number, as printed and stored.
constexpr int OutcomeCode(Outcome outcome)
{
    return static_cast<int>(outcome);
}

// What stands at the target of a row with Outcome::TargetExists.
enum class Clash {
    None,           // not outcome 3
    SameBook,       // a file of the same bytes: the book is in the collection already
    DifferentFile,  // another file that happens to have the book's name
    EarlierRow,     // a book an earlier row of this pass filed (in a dry run: would file)
    Unknown,        // what is there cannot be read
};

// The clash's stable name for --json: "same-book", "different-file", "earlier-row", "unknown";
// empty for Clash::None.
QString ClashCode(Clash clash);

struct RowResult {
    Outcome outcome = Outcome::None;
    QString status;                              // message text of the outcome; empty for Outcome::None
    bool displaySet = false;                     // the output column takes display (outcomes 1 to 3)
    QString display;                             // display path when displaySet
    QString source;                              // the row's path as listed
    QString target;                              // full target path once composed (also for outcome 4 when known)
    QString title;                               // the title it is filed under, once the book was read
    QString detail;                              // why a row failed, in the pass's language (may be empty; the book
                                                 // reader's own reasons are always English)
    TransferKind transfer = TransferKind::None;  // for Outcome::Done (a dry run: what it would do)
    Clash clash = Clash::None;                   // for Outcome::TargetExists; the status says it too
    QStringList createdFolders;                  // folders this row created, outermost first, each ending in "/"
    bool stopped = false;                        // the transfer was called off midway (SetTransferCancelFlag), or the
                                                 // journal could not record the book: nothing was filed and Run() ends
                                                 // without reporting the row
};

// What a pass needs from whoever owns the rows.
class OrganizeHost {
public:
    virtual ~OrganizeHost() = default;
    virtual int RowCount() const = 0;                           // taken once at the start of a pass
    virtual std::optional<QString> RowPath(int row) const = 0;  // nullopt: the row is gone, the pass ends
    virtual OrganizeOptions Options() const = 0;                // read afresh for every row
    // The values the user set for the row's book, read at the row's turn. None by default.
    virtual MetaEdits RowEdits(int /*row*/) const { return {}; }
    virtual bool StopRequested() const = 0;                      // checked before each row
    virtual void RowDone(int row, const RowResult& result) = 0;  // after each handled row
};

class OrganizePass {
public:
    // outputDir is the folder the books go below; a missing final "/" is added.
    OrganizePass(QString outputDir, bool english);

    // Composes, opens and checks but creates, copies and moves nothing. Every row reports what the
    // real pass would report: the folders, files and moves of earlier rows count as made, the
    // existing parts of a target's folder path must be folders, names must fit the file system,
    // and the folders written to must be writable.
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    bool DryRun() const { return m_dryRun; }
    const QString& OutputDir() const { return m_outputDir; }
    // The folder for the books still to come; a missing final "/" is added. The window's folder
    // dialog may choose a new output folder while a pass runs.
    void SetOutputDir(const QString& outputDir);

    // Handles one book. A copy is not flushed here: Flush() (or Run()) does that once per
    // target file system.
    // edits replace the book's own values before the target is composed, by the same rules.
    RowResult OrganizeFile(const QString& source, const OrganizeOptions& options, const MetaEdits& edits = {});

    // Rows 0..n-1, n taken once; the stop flag is read before each row, a row that is gone ends
    // the pass. Ends with Flush(). Returns Flush()'s result.
    bool Run(OrganizeHost& host);

    // Flushes every file system that received a copy since the last flush (syncfs once each).
    // False when the system reported a write error for one of them; FlushError() then holds
    // the first such error (an errno value), 0 after a flush that went well.
    bool Flush();
    int FlushError() const { return m_flushError; }

    // The record of this pass, for undo: it begins with the first book filed (a dry run files
    // none). When it cannot be written the pass stops before the book it could not record:
    // Journal().Failed() says so, and the books filed before can be undone.
    PassJournal& Journal() { return *m_journal; }
    // Where the journal goes; before the first book only. Default: JournalFolder().
    void SetJournalFolder(const QString& folder) { m_journal = std::make_unique<PassJournal>(folder); }

    // Tests stand in for the file-system flush: the function gets a folder on the file system
    // and returns 0 or an errno value. An empty function restores the real flush.
    static void SetFlushForTesting(std::function<int(const QString& folder)> flush);
    // Tests act inside this pass's transfers (a book saved anew mid-copy, say).
    void SetTransferSeamsForTesting(TransferSeams seams) { m_seams = std::move(seams); }

private:
    RowResult OrganizeRow(const QString& source, const OrganizeOptions& options, const MetaEdits& edits,
                          ReadAhead* ahead);
    RowResult FileBook(RowResult result, const BookMeta& meta, const MetaEdits& edits, const SourceFile& book,
                       const OrganizeOptions& options);
    // Where the target's file system did not keep the book's time (FAT keeps two seconds, fusefat
    // stamps a renamed file anew), the journal gets the hash of the book's bytes, by which undo
    // knows it there. Asked of the first book on each file system until one keeps its time.
    void RecordHashWhereTimesAreLost(int recorded, const JournalBook& book, const QString& target, dev_t device);
    // With options.OnClash, when another book than this one stands at the placement: the first
    // marked name that is free (or holds this same book), into paths and placement.
    void PlaceUnderMarkedName(const QString& source, const BookMeta& meta, const OrganizeOptions& options,
                              bool asciiChosen, TargetPaths& paths, TargetFolders::Placement& placement);
    // Whether the target's file system refuses a folder the placement makes, or the book's file
    // name, for the letters in it (asked once per file system and name).
    bool NamesRefused(const TargetFolders::Placement& placement);
    // In a dry run: the outcome the real pass would meet at this placement, or Outcome::Done.
    // made: how many of the placement's missing folders the real pass would make before it met
    // that outcome.
    Outcome DryRunCheck(const TargetFolders::Placement& placement, const QString& target, const QString& source,
                        const OrganizeOptions& options, QString& why, qsizetype& made);
    QString Status(Outcome outcome) const;
    // The same file, however it was named: source made absolute against workingDir, and clean.
    static QString SourceKey(const QString& source, const QString& workingDir);
    // result with the unreadable status of its book's format.
    RowResult WithBookStatus(RowResult result) const;
    // What stands at existing, the target of source, against the books of this pass.
    Clash ClashAt(const QString& source, const QString& existing) const;

    QString m_outputDir;
    bool m_english;
    bool m_dryRun = false;
    std::map<dev_t, QString> m_pendingFlush;  // file system -> a folder on it that received a copy
    int m_flushError = 0;
    TargetFolders m_folders;      // what this pass knows of its target folders
    FileSystemAnswers m_answers;  // what each target file system said to the transfers
    std::unique_ptr<DryRunPrediction> m_prediction = std::make_unique<DryRunPrediction>();
    QString m_workingDir;  // what relative sources are relative to
    std::unique_ptr<PassJournal> m_journal = std::make_unique<PassJournal>();
    TransferSeams m_seams;
    // The targets of the books this pass filed (a dry run: would file), and the source each came
    // from, whose bytes a dry run compares where nothing stands yet.
    QHash<QString, QString> m_filedHere;
};
