#include "settings/Favourites.h"

#include "settings/TextFile.h"

#include <QFileInfo>

namespace {

// A path is only used when it names a folder; a bare file name would land in whatever folder
// the program was started from.
bool HasFolder(const QString& filePath)
{
    const qsizetype slash = filePath.lastIndexOf(u'/');
    return slash >= 0 && slash + 1 < filePath.size();
}

DecodedText DecodeFavourites(QByteArray bytes)
{
    // A NUL ends the text. In the 8-bit encodings it is one zero byte, cut before guessing the
    // encoding so that whatever follows cannot sway the guess; UTF-16 is cut after decoding.
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
    }
    return DecodeText(bytes);
}

}  // namespace

QString FavouritesFilePath(const QString& dataDir)
{
    return DataFilePath(dataDir, QStringLiteral("directory.txt"));
}

QStringList SplitFavouriteLines(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    QStringList lines;
    for (const TextLine& line : SplitTextLines(QStringView(text).left(nul < 0 ? text.size() : nul)))
        lines.append(line.text);
    return lines;
}

QByteArray JoinFavouriteLines(const QStringList& items, TextEncoding encoding)
{
    QString text;
    for (const QString& item : items) text += item + QStringLiteral("\r\n");
    return EncodeText(text, encoding);
}

void FavouritesStore::Load(const QString& filePath)
{
    if (!HasFolder(filePath)) return;
    QStringList loaded;
    TextEncoding encoding = TextEncoding::Utf8;
    PartialRead partial;
    bool text = true;
    // Only a file (or a link to one) is read: a folder of that name counts as no file, and a
    // pipe would never end.
    if (QFileInfo(filePath).isFile()) {
        const LimitedText read = ReadLimitedTextFile(filePath);
        if (!read.whole) partial.FileTooLarge();
        const DecodedText decoded = DecodeFavourites(read.bytes);
        // Text that does not give back the file's bytes when written again (text after a NUL,
        // UTF-16 without its byte-order mark, bytes of no encoding) is not plain text.
        text = EncodeText(decoded.text, decoded.encoding) == read.bytes && !decoded.text.contains(QChar(0));
        const QStringList lines = SplitFavouriteLines(decoded.text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (LineTooLong(lines[i]))
                partial.LineTooLong(i + 1);
            else
                loaded.append(lines[i]);
        }
        encoding = decoded.encoding;
    }
    items = loaded;
    m_asLoaded = loaded;
    m_encoding = encoding;
    m_loaded = true;
    m_readProblem = partial.Message(filePath);
    m_keepFile = !partial.Whole() || !text;
}

void FavouritesStore::Save(const QString& filePath)
{
    if (!HasFolder(filePath)) return;
    if (!IsChanged()) return;  // the file holds the list already, in whatever form it was found
    if (m_keepFile) {
        // Writing the list would drop what could not be read of the file.
        ThrowCannotWrite(filePath,
                         QStringLiteral("it holds more than the favourites could be read from, "
                                        "so it is kept as it is and the favourites added "
                                        "in this run are not stored"));
    }

    QStringList toWrite = items;
    TextEncoding encoding = m_encoding;
    if (!m_loaded && QFileInfo(filePath).isFile()) {
        // Items were added in a run that did not read the file: add them to what it holds.
        FavouritesStore stored;
        stored.Load(filePath);
        if (stored.m_keepFile)
            ThrowCannotWrite(filePath,
                             QStringLiteral("it holds more than the favourites could be read "
                                            "from, so it is kept as it is"));
        for (const QString& item : items) stored.Add(item);
        toWrite = stored.items;
        encoding = stored.m_encoding;
    }

    QString all = toWrite.join(QString());
    if (!CanEncode(all, encoding)) encoding = TextEncoding::Utf8;  // keeps every item; the old code page could not

    const QByteArray bytes = JoinFavouriteLines(toWrite, encoding);
    // The next start would read such a file only in part, and then keep it as it is.
    if (bytes.size() > CurrentTextLimits().fileBytes)
        ThrowCannotWrite(
            filePath,
            QStringLiteral("the favourites would take more than %1 bytes").arg(CurrentTextLimits().fileBytes));
    ReplaceTextFile(filePath, bytes);
}

bool FavouritesStore::Add(const QString& text)
{
    if (HoldsLineBreak(text) || LineTooLong(text)) return false;
    for (const QString& item : items)
        if (item.compare(text, Qt::CaseInsensitive) == 0) return false;
    items.append(text);
    return true;
}

bool ChoosableFolder(const QString& item)
{
    return !item.isEmpty() && QFileInfo(item).isDir();
}
