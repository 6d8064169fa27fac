#pragma once
// The program's own texts, the window's and varnok-cli's alike: each is a key (Msg) with one text
// per language (Language), looked up by Message. The English texts are shown when the language
// file was found at start, the Hungarian ones otherwise. The texts themselves are data, in
// base/WindowTexts.cpp and base/CommandLineTexts.cpp, so that a language is added there rather
// than in the code that shows them.

#include <QString>
#include <cstddef>
#include <optional>

// The languages the program speaks, in the order in which every entry of the tables gives its
// texts. A language is added here, with its text in every entry of the tables (each table fails
// its compile-time check while an entry lacks it) and its way of writing numbers (Messages.cpp).
enum class Language { Hungarian, English };
inline constexpr std::size_t kLanguageCount = static_cast<std::size_t>(Language::English) + 1;

// The window and the core pass the language as a bool: English or not.
constexpr Language LanguageOf(bool english)
{
    return english ? Language::English : Language::Hungarian;
}

enum class Msg {
    StartupErrorCaption,        // caption of the first-start folder question
    SelectDirectory,            // its main instruction
    NoOutputDirectorySelected,  // its text
    ScanningComplete,
    DbCountCaption,  // "Db:", followed directly by the number of rows
    FileNotCopiedYet,
    ErrorWithFile,     // status of a row whose transfer failed (ends in a space)
    FileNameExists,    // status of a row whose target exists
    EpubReadingError,  // status of a row whose book could not be read or filed
    Ready,             // end of an organize run and of the cleanup
    OutputDirNotSelected,
    DeleteAccepted,       // cleanup confirmation: title
    DeleteEmptyDirsFrom,  // its text, "%s" stands for the folder
    DeleteButton,
    CancelButton,
    OutputDirMissing,      // the output box names no existing folder; "%s" stands for it
    OutputDirRelative,     // the output box holds a relative path; "%s" stands for it
    PreviewMark,           // put before the outcome text of a previewed row
    PreviewComplete,       // end of a preview
    PassSummary,           // a pass's counts: "%1" filed, "%2" already there, "%3" failed, "%4" unreadable
    PreviewSummary,        // the same for a preview: what would be filed
    StoppedAt,             // a stopped pass: "%1" rows handled of "%2"
    ExistsSameBook,        // added to the status of outcome 3: the file there is this book
    ExistsDifferentFile,   // ... the file there is another file of the same name
    ExistsByEarlierRow,    // ... in a preview: an earlier row would file a book there
    PassStoppedNoJournal,  // the pass stopped: its journal could not be written; "%s" says why
    NoPassToUndo,
    UndoLastPass,     // the undo question: title
    UndoCopiedBooks,  // its text for a copy pass: "%1" when, "%2" the output folder, "%3" how many
    UndoMovedBooks,   // the same for a move pass
    UndoCopiedBook,   // the same for a single book
    UndoMovedBook,
    UndoButton,
    UndoTakenBack,        // the undo's result: "%s" stands for the number taken back
    UndoStayed,           // the number that stayed in the collection
    UndoneStatus,         // the status of a row whose book an undo took back
    UndoSummary,          // an undo's counts: "%1" taken back, "%2" kept, "%3" failed
    EmptyFoldersRemoved,  // the cleanup's count: "%1" folders
    EmptyFolderRemoved,   // the same for a single folder
    ShellPrefixRefused,   // registration below a prefix of another user; "%s" names the prefix
    RaisingRightsFailed,  // why rights could not be raised for the registration; "%s" is the helper's text
    OwnShellPrefixHint,   // how to register without raised rights
    BookSays,             // tooltip of an edited value: "%s" is what the book itself says
    BookSaysNothing,      // the same when the book has no such value
    BookUnreadable,       // a book that cannot be read; "%s" says why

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
    FaultBookChanged,  // the source changed between its opening and its publishing
    FaultMove,
    FaultMovedByEarlierRow,
    FaultDotFolderLevel,
    FaultFolderUnusable,  // "%s": why, itself a rendered fault
    FaultFolderAtTarget,
    FaultCreateFolder,  // "%s": the folder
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
    FaultJournalLine,  // "%s": the line's number
    FaultNotJsonObject,
    FaultNotPassJournal,
    FaultBookWithoutPaths,
    FaultUnknownLineType,  // "%s": the type named
    FaultOpenJournal,      // "%s": the journal
    FaultJournalEmpty,
    FaultJournalVersion,  // "%s": the version named
    FaultJournalRelativePath,
    FaultJournalNoSuchBook,
    PassStillRunning,  // undo refused: the pass of the journal has not ended
    UndoStillRunning,  // undo refused: another undo of the journal is running
    FaultMakeLink,
    UndoLeft,                 // the books an undo could not finish with: "%s" the number
    FaultJournalLineTooLong,  // a journal line past the reader's limit (after FaultJournalLine)
    FaultJournalTooLarge,     // a journal past the reader's limit; "%s": the limit in bytes
    FaultJournalNotAFile,     // a journal that is no regular file (a device, a pipe)
    JournalPassedOver,        // a journal that cannot be read is left aside; "%s": the journal and why
    FaultSourceBeingWritten,  // another process has the book open for writing
    FiledUnderAsciiName,      // added to the status of a book filed under the ASCII form of its names
    ExistsFiledByEarlierRow,  // added to the status of outcome 3: an earlier row of this pass filed a book there
    ClashCounts,              // after a pass's counts, when books were already there: "%1" the kinds
    ClashSameBookCount,       // ... one kind: "%1" books of the same bytes
    ClashDifferentFileCount,  // ... "%1" different files under the books' names
    ClashEarlierRowCount,     // ... "%1" books an earlier row filed under the name
    OutputDirMakeQuestion,    // the output folder is not there: offered to be made; "%s" the folder
    MakeButton,               // ... the button that makes it
    EditSetsSelectedRows,     // while a cell is edited with several rows selected: "%1" how many get the value
    BookReadingError,         // status of a row whose book of a format other than EPUB could not be read
    ShellEntriesAdded,        // the file managers' menu entries were written
    ShellEntriesRemoved,      // ... and removed
    ClashChoiceSkip,          // the window's choice for a different book under a taken name: leave it
    ClashChoiceLanguage,      // ... file it with its language in its name
    ClashChoiceNumber,        // ... file it with a number in its name
    FaultNeedsPassword,       // a book (a PDF) that opens only with a password
    FaultBookLocked,          // a book locked to a device or an account: its metadata cannot be read

    // What varnok-cli says (src/cli, and the pass and watch layers below it: src/run, src/watch).
    // "%1", "%2"... are filled by the caller with QString::arg, in the order the comment gives.

    // varnok-cli as a whole: the overall help, and what every command says about its arguments
    CliUsage,                // the usage line of the program (ends in a line break)
    CliTryHelp,              // where the overall help is
    CliCommandsHeading,      // the overall help: heading of the list of commands
    CliHelpCommandLine,      // ... its line for "help COMMAND": "%1" the label, padded
    CliHelpCommandLabel,     // ... that label
    CliVersionLine,          // ... its line for --version: "%1" the option, padded
    CliCommandOptionsHint,   // ... its last line: where the options of a command are
    CliUnknownCommand,       // "%1": the name given
    CliHelpTakesOneCommand,  // "help" with more than one command
    CliCommandUsage,         // a command's usage line: "%1" the command, "%2" its synopsis
    CliTryCommandHelp,       // where a command's help is: "%1" the command
    CliHelpOption,           // the description of -h, --help
    CliUnknownOption,        // "%1": the option as given, with its dashes
    CliOptionTakesNoValue,   // "%1": the option given a value
    CliOptionNeedsValue,     // "%1": the option, "%2": the name of its value
    CliOutputRequired,       // organize and watch without --output
    CliNotAFolder,           // "%1": the path (clean-empty, and a watched folder)
    CliNoBooksIn,            // "%1": a folder searched in vain (info, organize)

    // The options of the commands that file books (organize, watch), and the pass they run
    CliOutputOption,  // description of -o, --output
    CliDirValue,      // the name of its value, also written in texts that name it
    CliMoveOption,
    CliRenameOption,
    CliModeValue,  // the name of the value of --rename
    CliLevelsOption,
    CliListValue,  // the name of the value of --levels
    CliNoFoldersOption,
    CliAsciiNamesOption,
    CliOnClashOption,       // description of --on-clash
    CliHowValue,            // the name of its value
    CliUnknownOnClash,      // "%1": the way given
    CliUnknownRenameMode,   // "%1": the mode given
    CliUnknownFolderLevel,  // "%1": the level given
    CliLevelsWithoutFolders,
    CliOutputFolderUnusable,  // "%1": the output folder, "%2": why
    CliPassInterrupted,       // a pass stopped by Ctrl-C or SIGTERM
    CliCopiesNotFlushed,
    CliPassStoppedNoJournal,  // "%1": why the journal cannot be written
    CliPassFinished,          // a pass's last line on a terminal: "%1" Ready, "%2" the counts, "%3" seconds
    CliDecimalMark,           // the mark before the tenths of those seconds

    // organize
    CliOrganizeSummary,      // its line in the overall help
    CliOrganizeSynopsis,     // what follows "varnok-cli organize" on its usage line
    CliOrganizeDescription,  // the help above the options
    CliOrganizeEpilogue,     // the help below the options
    CliTitleOption,          // the options that stand in for a book's own values
    CliAuthorOption,
    CliLanguageOption,
    CliSeriesOption,
    CliTextValue,  // ... the name of their value
    CliOrganizeDryRunOption,
    CliOrganizeJsonOption,
    CliOrganizeNoPath,        // no book or folder named
    CliNeitherBookNorFolder,  // "%1": the path
    CliOutputInsideSearch,    // "%1": the output folder, "%2": the folder searched
    CliSearchEndedEarly,      // "%1": the folder searched

    // info
    CliInfoSummary,
    CliInfoSynopsis,
    CliInfoDescription,
    CliInfoEpilogue,
    CliInfoJsonOption,
    CliInfoNoPath,

    // clean-empty
    CliCleanSummary,
    CliCleanSynopsis,
    CliCleanDescription,
    CliCleanEpilogue,
    CliCleanYesOption,
    CliYesAnswer,          // the answer that the question shows as confirming
    CliConfirmingAnswers,  // every answer that confirms, separated by spaces
    CliCleanOneFolder,
    CliCleanFolderNameEmpty,
    CliCleanNothingRemoved,    // the question was declined
    CliCleanCannotReadFolder,  // "%1": the folder
    CliCleanFinished,          // "%1": Ready, "%2": the number of folders removed
    CliCleanFinishedOne,       // the same for a single folder
    CliCleanRemovedLine,       // the line printed for each folder removed: "%1" the folder

    // send
    CliSendSummary,
    CliSendSynopsis,
    CliSendDescription,
    CliSendEpilogue,
    CliSendOnePath,
    CliSendPathEmpty,
    CliSendNoSuchPath,  // "%1": the path
    CliSendNotEpub,     // "%1": the path
    CliSendPathTooLong,
    CliSendNoWindow,
    CliSendWindowUnreachable,  // "%1": the socket's error
    CliSendNotTaken,           // the window gave no answer

    // undo
    CliUndoSummary,
    CliUndoSynopsis,
    CliUndoDescription,
    CliUndoEpilogue,
    CliUndoDryRunOption,
    CliUndoJsonOption,
    CliUndoWaitOption,
    CliUndoListOption,
    CliUndoOneJournal,  // more than one journal named
    CliUndoListTakesOnlyJson,
    CliUndoNoPass,
    CliUndoDoneAlready,         // "%1": the journal
    CliUndoCutLineKept,         // "%1": the book of the cut line, "%2": the journal
    CliUndoCutLineDropped,      // "%1": the journal
    CliUndoCannotWriteJournal,  // "%1": why
    CliUndoDryRunFinished,      // "%1": Ready, "%2" taken back, "%3" kept, "%4" failed
    CliUndoFinished,            // the same, then "%5" left, "%6" folders removed
    CliUndoNoJournals,
    CliJournalRunning,  // the state of a journal in the list (--list)
    CliJournalUndone,
    CliJournalPartlyUndone,  // "%1": the books left
    CliJournalCanBeUndone,
    CliJournalUnreadable,  // "%1": why
    CliJournalMove,        // the mode of a pass in the list
    CliJournalCopy,

    // watch: the command, its settings file, and what the watch says while it runs
    CliWatchSummary,
    CliWatchSynopsis,
    CliWatchDescription,
    CliWatchEpilogue,
    CliWatchNewOnlyOption,
    CliWatchNoNotifyOption,
    CliWatchConfigOption,
    CliFileValue,  // the name of the value of --config
    CliWatchConfigTakesNoOption,
    CliWatchConfigTakesNoFolder,
    CliWatchNoFolder,
    CliWatchOutputIsWatched,     // "%1": the folder
    CliSettingsUnreadable,       // "%1": the settings file, "%2": why
    CliSettingsTooLarge,         // "%1": the settings file
    CliSettingsNotKeyValue,      // a line of the settings file that is no "key = value"
    CliSettingsKeyTwice,         // "%1": the key
    CliSettingsPathNotAbsolute,  // "%1": the key
    CliSettingsNotYesOrNo,       // "%1": the key, "%2": its value
    CliSettingsUnknownKey,       // "%1": the key
    CliSettingsLevelsWithoutFolders,
    CliSettingsNoOutput,
    CliSettingsNoFolder,
    CliWatchLimitReached,       // why a folder cannot be watched: the system's limit
    CliWatchOverflow,           // the system lost changes: the folders are searched again
    CliCannotWatch,             // "%1": the folder, "%2": why
    CliCannotWatchFolders,      // "%1": why
    CliWatchOutputInside,       // "%1": the output folder, "%2": the watched folder
    CliWatchFolderMissing,      // "%1": the folder
    CliWatching,                // "%1": the number of folders, "%2": the output folder
    CliWatchingOneFolder,       // the same for a single folder
    CliWatchBooksWait,          // "%1": why the output folder cannot be used
    CliWatchFolderGone,         // "%1": the folder
    CliWatchFolderBack,         // "%1": the folder
    CliNoticeBooksFiled,        // desktop notice: "%1" the number filed, "%2" the output folder
    CliNoticeBookFiled,         // the notice of a single book filed: "%1" its title
    CliNoticeMoreBooks,         // after the first titles of a batch: "%1" how many more
    CliNoticeBookFailed,        // a book that could not be filed: "%1" its file name
    CliNoticeOtherBooksFailed,  // the rest of a batch's failures at once: "%1" how many
    CliNoticeOtherBookFailed,   // the same for a single book
};

// The first key of the command line's table and the last key of all: each table holds its range
// of keys (base/TextTable.h checks it), so a key added at the end moves kLastMsg with it.
inline constexpr Msg kFirstCommandLineMsg = Msg::CliUsage;
inline constexpr Msg kLastMsg = Msg::CliNoticeOtherBookFailed;

// The text of a message in language.
QString Message(Msg msg, Language language);
// The same in the language chosen by english.
QString Message(Msg msg, bool english);
// The same with its "%s" replaced by argument (the folder of DeleteEmptyDirsFrom and
// OutputDirMissing).
QString Message(Msg msg, bool english, const QString& argument);

// n grouped as the language writes numbers: "19 869" (with a no-break space) or "19,869".
QString GroupedNumber(qsizetype n, Language language);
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
inline QString OkStatusText()
{
    return QStringLiteral("Ok");
}
