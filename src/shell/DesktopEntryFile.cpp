/*
 * Reads and writes INI-style desktop entry files made of [group] headers and key=value lines.
 * Values pass through DesktopValueEscape on write and DesktopValueUnescape on read, so a value
 * holding line breaks, tabs or spaces at either end stays on one line and comes back the same.
 * WriteDesktopFile replaces a file through a temporary file and then sets read-for-all
 * permissions, and MakeSharedFolder creates missing folders that others may enter and list.
 * DesktopExecQuote quotes one argument for an Exec line.
 */
#include "shell/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Owner may read, write and enter; group and others may read and enter.
constexpr QFile::Permissions kSharedFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// Owner may read and write; group and others may only read.
constexpr QFile::Permissions kSharedFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr qint64 kMaxDesktopFileBytes = 1024 * 1024;
constexpr qsizetype kMaxDesktopLineChars = 64 * 1024;

constexpr QFile::Permissions kExecutable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

}  // namespace

std::vector<DesktopFileGroup> ReadDesktopFile(const QString& path)
{
    std::vector<DesktopFileGroup> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return groups;
    // Nothing this program writes comes near these limits. A file past them was made by
    // something else (or is a link to an endless device): reading it whole could use up the
    // memory, so it is treated as one that cannot be read, and a line past them is passed over.
    const QByteArray bytes = file.read(kMaxDesktopFileBytes + 1);
    // A file over the limit yields no groups at all, the same as one that cannot be opened.
    if (bytes.size() > kMaxDesktopFileBytes) return groups;
    const QString text = QString::fromUtf8(bytes);
    // Splitting on '\n' alone leaves the '\r' of a "\r\n" line at its end; trimmed() removes it.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        if (raw.size() > kMaxDesktopLineChars) continue;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // "[Desktop Entry]" gives a group named "Desktop Entry"; a repeated header starts a second
        // group of that name.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            groups.push_back(DesktopFileGroup{line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines with no '=' or an empty key, and any key=value line before the first header.
        if (eq <= 0 || groups.empty()) continue;
        groups.back().Set(line.left(eq).trimmed(), DesktopValueUnescape(line.mid(eq + 1).trimmed()));
    }
    return groups;
}

bool MakeSharedFolder(const QString& folder, QStringList* created)
{
    QStringList missing;
    // Walks up to the first folder that exists, prepending, so the list runs outermost first: for
    // /a/b/c with only /a present it is [/a/b, /a/b/c]. The break stops at the root, whose parent
    // is itself.
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (f == QFileInfo(f).absolutePath()) break;
    }
    if (!QDir().mkpath(folder)) return false;
    // Permissions are set only on folders this call created; folders that already existed keep
    // theirs.
    for (const QString& f : missing) QFile::setPermissions(f, kSharedFolder);
    if (created) *created += missing;
    return QFileInfo(folder).isDir();
}

bool WriteDesktopFile(const QString& path, const std::vector<DesktopFileGroup>& groups, bool executable)
{
    QString text;
    for (const DesktopFileGroup& group : groups) {
        // A blank line separates one group from the next.
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QLatin1Char('[') + group.name + QLatin1String("]\n");
        for (const auto& [key, value] : group.entries)
            text += key + QLatin1Char('=') + DesktopValueEscape(value) + QLatin1Char('\n');
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    // On a failed commit the temporary file is discarded and the old file stays.
    if (!file.commit()) return false;
    return QFile::setPermissions(path, executable ? kSharedFile | kExecutable : kSharedFile);
}

QString DesktopExecQuote(const QString& arg)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        // Inside the double quotes of an Exec value these four characters take a backslash, and
        // '%' is doubled so it is not read as a field code: 50% $x becomes "50%% \$x".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%')) out += QLatin1Char('%');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString DesktopValueEscape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        // Readers drop blanks around a value, so a space at either end is written as \s.
        else if (c == QLatin1Char(' ') && (i == 0 || i == value.size() - 1))
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString DesktopValueUnescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + next;
    }
    return out;
}
