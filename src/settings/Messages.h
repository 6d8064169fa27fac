#pragma once
// Every message of the main window exists in Hungarian and English; the English text is shown when
// the language file was found at start.

#include <QString>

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
    PreviewMark,                // put before the outcome text of a previewed row
    PreviewComplete,            // end of a preview
    PassCannotBeUndone,         // the pass's journal could not be written; "%s" says why
    NoPassToUndo,
    UndoLastPass,               // the undo question: title
    UndoCopiedBooks,            // its text for a copy pass; "%s" stands for the number of books
    UndoMovedBooks,             // the same for a move pass
    UndoButton,
    UndoTakenBack,              // the undo's result: "%s" stands for the number taken back
    UndoStayed,                 // the number that stayed in the collection
    ShellPrefixRefused,         // registration below a prefix of another user; "%s" names the prefix
};

// The text of a message in the language chosen by english.
QString Message(Msg msg, bool english);
// The same with its "%s" replaced by argument (the folder of DeleteEmptyDirsFrom and
// OutputDirMissing).
QString Message(Msg msg, bool english, const QString& argument);

// The status text of a row of an organize run is "Ok" in both languages.
inline QString OkStatusText() { return QStringLiteral("Ok"); }
