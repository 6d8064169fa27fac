#include "settings/SettingsFile.h"

#include <QStringList>

#include "settings/TextEncoding.h"
#include "settings/TextFile.h"

#include <QFileInfo>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const QString kSection = QStringLiteral("kimeneti_mappa");
const QString kKey = QStringLiteral("Directory");
// The window's own layout, apart from the output folder's section.
const QString kDetailsSection = QStringLiteral("konyv_reszletek");
const QString kDetailsKey = QStringLiteral("Visible");
const QString kColumnsSection = QStringLiteral("oszlopok");
const QString kColumnsKey = QStringLiteral("Widths");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The section name of a "[name]" line.
std::optional<QString> SectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// Where the value of a "key=value" line lies: the text after "=" without surrounding blanks.
struct KeyLine {
    QString key;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
};

std::optional<KeyLine> ParseKeyLine(const QString& line)
{
    // A line past the limit is no entry of ours; it stays in the file as it stands.
    if (LineTooLong(line)) return std::nullopt;
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    KeyLine k;
    k.key = line.left(eq).trimmed();
    k.valueStart = eq + 1;
    while (k.valueStart < line.size() && IsBlank(line[k.valueStart])) ++k.valueStart;
    k.valueEnd = line.size();
    while (k.valueEnd > k.valueStart && line[k.valueEnd - 1].isSpace()) --k.valueEnd;
    return k;
}

bool IsQuoted(const QString& v)
{
    return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

// Values are stored as they are; only a value that would lose characters to trimming or quote
// removal on reading is put in double quotes.
QString StoredForm(const QString& value)
{
    if (value.isEmpty()) return value;
    if (value.front().isSpace() || value.back().isSpace() || IsQuoted(value)) return u'"' + value + u'"';
    return value;
}

QString ReadForm(const QString& stored)
{
    return IsQuoted(stored) ? stored.mid(1, stored.size() - 2) : stored;
}

// Index of the line holding the key inside the first section of that name, and of the section
// header; -1 where missing.
struct Location {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastContent = -1;  // last non-blank line of the section (the header at least)
};

Location Find(const std::vector<TextLine>& lines, const QString& section, const QString& key)
{
    Location loc;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (const auto name = SectionName(lines[i].text)) {
            if (loc.section >= 0) break;  // the section ended
            if (name->compare(section, Qt::CaseInsensitive) == 0) loc.section = loc.lastContent = i;
            continue;
        }
        if (loc.section < 0) continue;
        if (!lines[i].text.trimmed().isEmpty()) loc.lastContent = i;
        const auto k = ParseKeyLine(lines[i].text);
        if (k && loc.key < 0 && k->key.compare(key, Qt::CaseInsensitive) == 0) loc.key = i;
    }
    return loc;
}

// What the file holds: empty when there is no file, nullopt when it cannot be read (why goes to
// problem). A file over the size limit gives its first part.
std::optional<LimitedText> ReadFile(const QString& path, bool* exists, QString* problem)
{
    const QFileInfo info(path);
    *exists = info.exists();
    if (!*exists) return LimitedText{};
    if (!info.isFile()) {
        // A folder or a pipe in its place.
        *problem = QStringLiteral("Cannot read ") + path + QStringLiteral(": it is not a file");
        return std::nullopt;
    }
    try {
        return ReadLimitedTextFile(path);
    } catch (const std::runtime_error& e) {
        *problem = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// The value of key in section; nullopt when the file, the section or the key is missing or the
// file cannot be read. why gets what kept the file from being read, or read whole.
std::optional<QString> LoadValue(const QString& dataDir, const QString& section, const QString& key, QString* why)
{
    const QString path = SettingsFilePath(dataDir);
    if (path.isEmpty()) return std::nullopt;
    bool exists = false;
    const auto read = ReadFile(path, &exists, why);
    if (!read) return std::nullopt;
    const std::vector<TextLine> lines = SplitTextLines(DecodeText(read->bytes).text);
    PartialRead partial;
    if (!read->whole) partial.FileTooLarge();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (LineTooLong(lines[i].text)) partial.LineTooLong(qsizetype(i) + 1);
    *why = partial.Message(path);
    const Location loc = Find(lines, section, key);
    if (loc.key < 0) return std::nullopt;
    const QString& line = lines[loc.key].text;
    const auto k = ParseKeyLine(line);
    return ReadForm(line.mid(k->valueStart, k->valueEnd - k->valueStart));
}

// Stores value under key in section, everything else of the file kept as it stands. tooLong says
// what is wrong when the key's line would be past the line limit.
void SaveValue(const QString& path, const QString& section, const QString& key, const QString& value,
               const QString& tooLong)
{
    bool exists = false;
    QString why;
    const auto read = ReadFile(path, &exists, &why);
    // Never replace what we cannot keep.
    if (!read) ThrowCannotWrite(path, QStringLiteral("the file cannot be read"));
    if (!read->whole)
        ThrowCannotWrite(path,
                         QStringLiteral("the file is larger than %1 bytes, so it is kept as it is")
                             .arg(CurrentTextLimits().fileBytes));
    DecodedText decoded = exists ? DecodeText(read->bytes) : DecodedText{{}, TextEncoding::Utf8};
    // A file whose text does not give its own bytes back (a NUL, bytes no code page maps) would
    // have its other lines changed by a rewrite.
    if (exists && (decoded.text.contains(QChar(0)) || EncodeText(decoded.text, decoded.encoding) != read->bytes))
        ThrowCannotWrite(path,
                         QStringLiteral("it holds more than could be read from it as text, so it is kept as it is"));
    std::vector<TextLine> lines = SplitTextLines(decoded.text);

    QString eol = QStringLiteral("\r\n");
    for (const TextLine& line : lines)
        if (!line.end.isEmpty()) {
            eol = line.end;
            break;
        }

    const QString stored = StoredForm(value);
    // A line the next start would pass over would lose the value.
    if (LineTooLong(key + u'=' + stored)) ThrowCannotWrite(path, tooLong);
    const Location loc = Find(lines, section, key);
    if (loc.key >= 0) {
        QString& text = lines[loc.key].text;
        const auto k = ParseKeyLine(text);
        text.replace(k->valueStart, k->valueEnd - k->valueStart, stored);
        // The blanks a line was laid out with count against the limit as well: where they would
        // take the new value past it, the line is written without them, so that it reads back.
        if (LineTooLong(text)) text = key + u'=' + stored;
    } else {
        TextLine keyLine{key + u'=' + stored, eol};
        if (loc.section >= 0) {
            if (lines[loc.lastContent].end.isEmpty()) lines[loc.lastContent].end = eol;
            const auto at = lines.begin() + loc.lastContent + 1;
            // In a file of lone CRs, an empty line ending in LF may follow (line ends can be
            // mixed): a lone CR before it would be read back as one CR LF, and the empty line
            // would be gone. The new line ends in CR LF there.
            if (keyLine.end == u"\r" && at != lines.end() && at->text.isEmpty() && at->end.startsWith(u'\n'))
                keyLine.end = QStringLiteral("\r\n");
            lines.insert(at, keyLine);
        } else {
            if (!lines.empty() && lines.back().end.isEmpty()) lines.back().end = eol;
            lines.push_back({u'[' + section + u']', eol});
            lines.push_back(keyLine);
        }
    }

    QString content;
    for (const TextLine& line : lines) content += line.text + line.end;
    // A folder name the file's code page cannot hold would be stored wrongly; UTF-8 keeps every
    // line's text, only the bytes of non-ASCII letters change.
    if (!CanEncode(content, decoded.encoding)) decoded.encoding = TextEncoding::Utf8;

    const QByteArray bytes = EncodeText(content, decoded.encoding);
    if (exists && bytes == read->bytes) return;  // nothing changed: the file stays as it is
    // Nor would a file the next start reads only in part.
    if (bytes.size() > CurrentTextLimits().fileBytes)
        ThrowCannotWrite(path, QStringLiteral("the file would grow past %1 bytes").arg(CurrentTextLimits().fileBytes));
    ReplaceTextFile(path, bytes);
}

}  // namespace

QString SettingsFilePath(const QString& dataDir)
{
    return DataFilePath(dataDir, QStringLiteral("varnok.ini"));
}

QString LoadSettings(const QString& dataDir, QString* problem)
{
    QString why;
    const QString folder = LoadValue(dataDir, kSection, kKey, &why).value_or(QString());
    if (problem) *problem = why;
    return folder;
}

void SaveSettings(const QString& dataDir, const QString& outputDir)
{
    const QString path = SettingsFilePath(dataDir);
    if (path.isEmpty()) return;
    if (HoldsLineBreak(outputDir)) ThrowCannotWrite(path, QStringLiteral("the folder name holds a line break"));
    SaveValue(path, kSection, kKey, outputDir,
              QStringLiteral("the folder name is longer than a line of the file may be"));
}

bool LoadDetailsPaneShown(const QString& dataDir)
{
    // Shown unless the user hid it. What kept the file from being read is said once, by the
    // output folder's reading at start-up.
    QString why;
    return LoadValue(dataDir, kDetailsSection, kDetailsKey, &why).value_or(QStringLiteral("1")).trimmed() !=
        QLatin1String("0");
}

void SaveDetailsPaneShown(const QString& dataDir, bool shown)
{
    const QString path = SettingsFilePath(dataDir);
    if (path.isEmpty()) return;
    SaveValue(path, kDetailsSection, kDetailsKey, shown ? QStringLiteral("1") : QStringLiteral("0"),
              QStringLiteral("the line is longer than a line of the file may be"));
}

QList<int> LoadColumnWidths(const QString& dataDir, int count)
{
    QString why;
    const std::optional<QString> value = LoadValue(dataDir, kColumnsSection, kColumnsKey, &why);
    if (!value) return {};
    const QStringList parts = value->split(QLatin1Char(','));
    if (parts.size() != count) return {};
    QList<int> widths;
    for (const QString& part : parts) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        // A width past any screen is a mistake in the file, not a column.
        if (!ok || width <= 0 || width > 100000) return {};
        widths << width;
    }
    return widths;
}

void SaveColumnWidths(const QString& dataDir, const QList<int>& widths)
{
    const QString path = SettingsFilePath(dataDir);
    if (path.isEmpty()) return;
    QStringList parts;
    for (int width : widths) parts << QString::number(width);
    SaveValue(path, kColumnsSection, kColumnsKey, parts.join(QLatin1Char(',')),
              QStringLiteral("the line is longer than a line of the file may be"));
}
