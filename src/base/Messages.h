#pragma once
// Every message of the main window exists in Hungarian and English; the English text is shown when
// the language file was found at start.

#include <QString>
#include <optional>

enum class Msg {
    StartupErrorCaption,        // caption of the first-start folder question
    SelectDirectory,            // its main instruction
    NoOutputDirectorySelected,  // its text
    ScanningComplete,
    DbCountCaption,             // "Db:", followed directly by the number of rows
    FileNotCopiedYet,
    ErrorWithFile,              // status of a row whose transfer failed (ends in a space)
    FileNameExists,             // status of a row whose target exists
    EpubReadingError,           // status of a row whose book could not be read or filed
    Ready,                      // end of an organize run and of the cleanup
    OutputDirNotSelected,
    DeleteAccepted,             // cleanup confirmation: title
    DeleteEmptyDirsFrom,        // its text, "%s" stands for the folder
    DeleteButton,
    CancelButton,
    OutputDirMissing,           // the output box names no existing folder; "%s" stands for it
    OutputDirRelative,          // the output box holds a relative path; "%s" stands for it
    PreviewMark,                // put before the outcome text of a previewed row
    PreviewComplete,            // end of a preview
    PassSummary,                // a pass's counts: "%1" filed, "%2" already there, "%3" failed, "%4" unreadable
    PreviewSummary,             // the same for a preview: what would be filed
    StoppedAt,                  // a stopped pass: "%1" rows handled of "%2"
    ExistsSameBook,             // added to the status of outcome 3: the file there is this book
    ExistsDifferentFile,        // ... the file there is another file of the same name
    ExistsByEarlierRow,         // ... in a preview: an earlier row would file a book there
    PassStoppedNoJournal,       // the pass stopped: its journal could not be written; "%s" says why
    NoPassToUndo,
    UndoLastPass,               // the undo question: title
    UndoCopiedBooks,            // its text for a copy pass: "%1" when, "%2" the output folder, "%3" how many
    UndoMovedBooks,             // the same for a move pass
    UndoCopiedBook,             // the same for a single book
    UndoMovedBook,
    UndoButton,
    UndoTakenBack,              // the undo's result: "%s" stands for the number taken back
    UndoStayed,                 // the number that stayed in the collection
    UndoneStatus,               // the status of a row whose book an undo took back
    UndoSummary,                // an undo's counts: "%1" taken back, "%2" kept, "%3" failed
    EmptyFoldersRemoved,        // the cleanup's count: "%1" folders
    EmptyFolderRemoved,         // the same for a single folder
    ShellPrefixRefused,         // registration below a prefix of another user; "%s" names the prefix
    RaisingRightsFailed,        // why rights could not be raised for the registration; "%s" is the helper's text
    OwnShellPrefixHint,         // how to register without raised rights
    BookSays,                   // tooltip of an edited value: "%s" is what the book itself says
    BookSaysNothing,            // the same when the book has no such value
    BookUnreadable,             // a book that cannot be read; "%s" says why

    // Why the core could not do something with a book, a folder or a journal (a Fault's message).
    // "%s" stands for the path or the nested reason the fault names.
    FaultTargetExists,
    FaultCreateFileInTarget,
    FaultCopy,
    FaultFlush,
    FaultNameTarget,
    FaultOpenSource,
    FaultReadSource,
    FaultSourceNotRegular,
    FaultOpenTargetFolder,
    FaultReadTargetFolder,
    FaultRemoveSource,
    FaultSourceIsFolder,
    FaultBookChanged,           // the source changed between its opening and its publishing
    FaultMove,
    FaultMovedByEarlierRow,
    FaultDotFolderLevel,
    FaultFolderUnusable,        // "%s": why, itself a rendered fault
    FaultFolderAtTarget,
    FaultCreateFolder,          // "%s": the folder
    FaultFolderNameTooLong,
    FaultFolderNotWritable,
    FaultFileNameTooLong,
    FaultBookFolderNotWritable,
    FaultNotAFolder,
    FaultFileWhereFolderNeeded,
    FaultCreateJournalFolder,
    FaultCreateJournal,
    FaultWriteJournal,
    FaultSyncJournal,
    FaultReadTarget,
    FaultMakeSourceFolderAgain,
    FaultCompareCopy,
    FaultDeleteCopy,
    FaultJournalLine,           // "%s": the line's number
    FaultNotJsonObject,
    FaultNotPassJournal,
    FaultBookWithoutPaths,
    FaultUnknownLineType,       // "%s": the type named
    FaultOpenJournal,           // "%s": the journal
    FaultJournalEmpty,
    FaultJournalVersion,        // "%s": the version named
    FaultJournalRelativePath,
    FaultJournalNoSuchBook,
    PassStillRunning,           // undo refused: the pass of the journal has not ended
    UndoStillRunning,           // undo refused: another undo of the journal is running
    FaultMakeLink,
    UndoLeft,                   // the books an undo could not finish with: "%s" the number
    FaultJournalLineTooLong,    // a journal line past the reader's limit (after FaultJournalLine)
    FaultJournalTooLarge,       // a journal past the reader's limit; "%s": the limit in bytes
    FaultJournalNotAFile,       // a journal that is no regular file (a device, a pipe)
    JournalPassedOver,          // a journal that cannot be read is left aside; "%s": the journal and why
    FaultSourceBeingWritten,    // another process has the book open for writing
    FiledUnderAsciiName,        // added to the status of a book filed under the ASCII form of its names
};

// The text of a message in the language chosen by english.
QString Message(Msg msg, bool english);
// The same with its "%s" replaced by argument (the folder of DeleteEmptyDirsFrom and
// OutputDirMissing).
QString Message(Msg msg, bool english, const QString& argument);

// n grouped as the language writes numbers: "19 869" (with a no-break space) or "19,869".
QString GroupedNumber(qsizetype n, bool english);

// A fault met by the core, told without a language: the core does not know who reads it. The
// caller renders it with FaultText in the language it speaks.
struct Fault {
    std::optional<Msg> msg;  // none: nothing failed
    QString argument;        // what "%s" stands for
    int error = 0;           // the system's errno value, 0 when the system was not asked

    bool IsEmpty() const { return !msg.has_value(); }
};

// The system's description of an errno value (strerror, as the system words it).
QString SystemReason(int error);

// The fault's message with its argument, then ": " and the system's reason when it has one.
QString FaultText(const Fault& fault, bool english);

// The status text of a row of an organize run is "Ok" in both languages.
inline QString OkStatusText() { return QStringLiteral("Ok"); }
