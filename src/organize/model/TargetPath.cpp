#include "organize/model/TargetPath.h"

#include "formats/BookFormat.h"

#include <QStringList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

QString AsciiName(const QString& text)
{
    bool plain = true;
    for (const QChar c : text) plain = plain && c.unicode() < 0x80;
    if (plain) return text;
    // One transliterator per thread: an ICU transliterator is not to be shared between threads,
    // and making one takes far longer than using it.
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    icu::UnicodeString converted(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    if (transliterator) transliterator->transliterate(converted);
    // What is still not ASCII becomes one "_" a character (a surrogate pair is one).
    QString ascii;
    ascii.reserve(converted.length());
    for (int32_t i = 0; i < converted.length(); i = converted.moveIndex32(i, 1)) {
        const UChar32 c = converted.char32At(i);
        ascii += c < 0x80 ? QChar(static_cast<char16_t>(c)) : QLatin1Char('_');
    }
    return ascii;
}

QString CleanFileName(const QString& name, QChar replacement)
{
    static const QString kNotInNames = QStringLiteral("\"*/:<>?\\|\u00A6");
    QString clean = name;
    for (QChar& c : clean)
        if (kNotInNames.contains(c)) c = replacement;
    return clean;
}

RenameMode RenameModeOfIndex(int index)
{
    switch (index) {
    case 1: return RenameMode::CreatorTitle;
    case 2: return RenameMode::TitleCreator;
    default: return RenameMode::Keep;
    }
}

QString SourceFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

// The book format's extension as the name has it (".fb2.zip" is one); for any other name, from
// the last dot of the file name to its end, dot included; empty without a dot.
QString SourceExtension(const QString& fileName)
{
    if (QString kept = KeptExtension(fileName); !kept.isEmpty()) return kept;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

}  // namespace

bool HasEpubExtension(const QString& path)
{
    // The file name's last dot starts ".epub" exactly when the path ends in it. Asked several
    // times per book, so without building the name.
    return path.endsWith(QLatin1String(".epub"), Qt::CaseInsensitive);
}

bool IsBookPath(const QString& path)
{
    return FormatOfPath(path) != BookFormat::Unknown;
}

QString BookFileStem(const QString& path)
{
    const QString name = SourceFileName(path);
    return name.left(name.size() - KeptExtension(name).size());
}

QString CollapseSeparatorPairs(const QString& path)
{
    // QString::replace scans left to right and does not look at replaced text again.
    QString collapsed = path;
    collapsed.replace(QLatin1String("//"), QLatin1String("/"));
    return collapsed;
}

TargetPaths ComposeTarget(const QString& sourcePath, const BookMeta& meta, const OrganizeOptions& options,
                          const QString& outputDir)
{
    if (options.AsciiNames) {
        // Transliterated before anything else: what a letter becomes may be one of the characters
        // a name cannot hold, which the cleaning then replaces.
        OrganizeOptions asIs = options;
        asIs.AsciiNames = false;
        const QString folder = sourcePath.left(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        const BookMeta ascii{AsciiName(meta.Title), AsciiName(meta.Creator), AsciiName(meta.Language),
                             AsciiName(meta.Series)};
        return ComposeTarget(folder + AsciiName(SourceFileName(sourcePath)), ascii, asIs, outputDir);
    }
    const QString fileName = SourceFileName(sourcePath);
    const QString extension = SourceExtension(fileName);
    const QString separator = QStringLiteral(" - ");

    TargetPaths paths;
    switch (options.Rename) {
    case RenameMode::CreatorTitle: paths.TargetName = meta.Creator + separator + meta.Title + extension; break;
    case RenameMode::TitleCreator: paths.TargetName = meta.Title + separator + meta.Creator + extension; break;
    case RenameMode::Keep: paths.TargetName = fileName; break;
    }
    paths.TargetName = CleanFileName(paths.TargetName, QLatin1Char('_'));

    if (!options.NoFolders) {
        // Fixed order, whatever the order of the boxes on screen. The values go in raw: a "/"
        // inside one opens a further level, an empty one leaves an empty level ("//").
        const QChar slash = QLatin1Char('/');
        if (options.LanguageLevel) paths.RelativeFolder += meta.Language + slash;
        if (options.AuthorLevel) paths.RelativeFolder += meta.Creator + slash;
        if (options.SeriesLevel) paths.RelativeFolder += meta.Series + slash;
        if (options.TitleLevel) paths.RelativeFolder += meta.Title + slash;
    }

    // A level of "." or ".." would file the book beside or above its place, possibly outside
    // the output folder. Empty levels are harmless: the file system reads "//" as "/".
    const QStringList levels = paths.RelativeFolder.split(QLatin1Char('/'));
    for (const QString& level : levels)
        if (level == QLatin1String(".") || level == QLatin1String("..")) paths.FolderUsable = false;

    paths.TargetPath = outputDir + paths.RelativeFolder + paths.TargetName;
    paths.DisplayPath = CollapseSeparatorPairs(paths.TargetPath);
    return paths;
}

QString NameWithMark(const QString& name, const QString& mark)
{
    qsizetype dot = name.endsWith(QLatin1String(".fb2.zip"), Qt::CaseInsensitive) ? name.size() - 8
                                                                                  : name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) dot = name.size();  // no extension, or a name that is only one (".epub")
    return name.left(dot) + QLatin1Char(' ') + mark + name.mid(dot);
}
