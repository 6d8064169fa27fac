#pragma once
// Where a book is filed: pure string rules that turn a book's metadata, its source path and the
// organize options into a target folder, file name, full path and the path shown to the user.
// Nothing here touches the file system. "/" is the separator throughout.

#include <QChar>
#include <QString>
#include <optional>

// The text in ASCII letters: other scripts transliterated into Latin and the accents taken off
// ("Ősz" to "Osz", "Толстой" to "Tolstoj"); what has no ASCII form becomes "_".
QString AsciiName(const QString& text);

// Copy of name with each of the ten characters " * / : < > ? \ | ¦ replaced by replacement.
// Every other character, control characters included, is copied unchanged.
QString CleanFileName(const QString& name, QChar replacement);

// How the filed book is named. The numbers are the window's radio items, in order.
enum class RenameMode {
    Keep = 0,          // the source file's name
    CreatorTitle = 1,  // "Creator - Title" + the source's extension (KeptExtension: ".fb2.zip" whole)
    TitleCreator = 2,  // "Title - Creator" + the source's extension
};

// The mode of the window's radio item index; an index outside 0..2 keeps the source name.
RenameMode RenameModeOfIndex(int index);

// What becomes of a book whose name another book holds in the collection already (the same book
// there is always left alone, outcome 3).
enum class ClashNaming {
    Skip = 0,  // the book is not filed (outcome 3)
    Language,  // filed as "Creator - Title [language].epub", numbered as below if that is taken too
    Number,    // filed as "Creator - Title (2).epub", "(3)" and so on
};

struct OrganizeOptions {
    RenameMode Rename = RenameMode::CreatorTitle;
    bool LanguageLevel = false;
    bool AuthorLevel = true;
    bool SeriesLevel = false;
    bool TitleLevel = false;
    bool NoFolders = false;   // overrides the four levels: the book goes straight into the output folder
    bool Move = false;        // false: copy, the source stays
    bool AsciiNames = false;  // folder levels and file names in ASCII letters (AsciiName), for
                              // devices that take no others; the pass also chooses them for a book
                              // whose names its target's file system refuses
    ClashNaming OnClash = ClashNaming::Skip;
};

// name ("Creator - Title.epub") with a mark put between its stem and its extension:
// "Creator - Title [de].epub", "Creator - Title (2).epub". The extension is what follows the last
// dot, or ".fb2.zip" as a whole.
QString NameWithMark(const QString& name, const QString& mark);

// A book's metadata as the reader gives it; empty when the book has no such entry.
struct BookMeta {
    QString Title, Creator, Language, Series;
};

// What the user chose for one book instead of what the book says, before it is filed. A value
// that is set, even to the empty string, replaces the book's; the others stay the book's own. The
// book file itself is never changed: the edits only decide where it goes.
struct MetaEdits {
    std::optional<QString> Title, Creator, Language, Series;

    bool IsEmpty() const { return !Title && !Creator && !Language && !Series; }
    // meta with the values that are set replaced.
    BookMeta AppliedTo(BookMeta meta) const
    {
        if (Title) meta.Title = *Title;
        if (Creator) meta.Creator = *Creator;
        if (Language) meta.Language = *Language;
        if (Series) meta.Series = *Series;
        return meta;
    }
    bool operator==(const MetaEdits&) const = default;
};

struct TargetPaths {
    QString TargetName;      // file name the book gets (cleaned)
    QString RelativeFolder;  // empty, or levels each ending in "/" (raw metadata, may hold "//")
    QString TargetPath;      // outputDir + RelativeFolder + TargetName, used for the transfer
    QString DisplayPath;     // TargetPath with adjacent "//" pairs collapsed, for the output column
    // False when a folder level is "." or "..", so the folder would not lie below the output
    // folder; such a book must not be filed.
    bool FolderUsable = true;
};

// The file name part of a path: the text after its last "/".
QString SourceFileName(const QString& path);

// True when path's extension (from the last dot of its file name, dot included) is ".epub",
// letter case ignored.
bool HasEpubExtension(const QString& path);

// True when path's file name ends in the extension of a book format the collection holds
// (BookExtensions: ".epub", ".pdf", ".fb2.zip"...), letter case ignored. A name that is the
// extension alone is no book. Every "is this a book?" of the program asks this.
bool IsBookPath(const QString& path);

// The file name without the book format's extension ("Dune.fb2.zip" -> "Dune"): what a book
// that gives no title of its own is filed under. The whole name when it has no such extension.
QString BookFileStem(const QString& path);

// Each pair of adjacent "/" becomes one, left to right without rescanning ("///" -> "//").
QString CollapseSeparatorPairs(const QString& path);

// outputDir ends in "/".
TargetPaths ComposeTarget(const QString& sourcePath, const BookMeta& meta, const OrganizeOptions& options,
                          const QString& outputDir);
