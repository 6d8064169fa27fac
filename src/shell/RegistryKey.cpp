/*
 * Normalises backslash-separated key paths and classifies them under the two class roots the menus
 * use, Directory and SystemFileAssociations with an extension. ResolveKeyPath builds an absolute
 * path from the open key. ParseKeyPath splits that path, fills the class fields, and names the
 * depth below the class as Class, Shell, Verb or Command, leaving every other shape Invalid.
 */
#include "shell/RegistryKey.h"

#include <QMimeDatabase>
#include <QRegularExpression>

namespace {

// Empty parts are dropped, so "\a\\b\" gives [a, b].
QStringList SplitKey(const QString& key)
{
    QStringList parts;
    for (const QString& part : key.split(QLatin1Char('\\')))
        if (!part.isEmpty()) parts << part;
    return parts;
}

bool Same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ResolveKeyPath(const QString& current, const QString& key)
{
    if (key.startsWith(QLatin1Char('\\')) || current.isEmpty()) return SplitKey(key).join(QLatin1Char('\\'));
    return SplitKey(current + QLatin1Char('\\') + key).join(QLatin1Char('\\'));
}

RegistryKey ParseKeyPath(const QString& path)
{
    const QStringList parts = SplitKey(path);
    RegistryKey ref;
    ref.path = parts.join(QLatin1Char('\\'));
    if (parts.isEmpty()) return ref;
    qsizetype classLength = 0;
    if (Same(parts[0], "Directory")) {
        classLength = 1;
        ref.classPath = QStringLiteral("Directory");
        ref.mimeType = QStringLiteral("inode/directory");
        ref.classTag = QStringLiteral("folder");
    } else if (Same(parts[0], "SystemFileAssociations")) {
        if (parts.size() == 1) {
            ref.kind = KeyKind::Container;
            return ref;
        }
        const QString extension = parts[1];
        if (!extension.startsWith(QLatin1Char('.')) || extension.size() < 2) return ref;
        // The leading "x" gives the MIME database a file name to match by extension, so ".epub" is
        // looked up as "x.epub". An unknown extension leaves the key Invalid.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(QLatin1Char('x') + extension,
                                                               QMimeDatabase::MatchExtension);
        if (!mime.isValid() || mime.isDefault()) return ref;
        classLength = 2;
        ref.classPath = QStringLiteral("SystemFileAssociations\\") + extension.toLower();
        ref.mimeType = mime.name();
        ref.classTag = extension.mid(1).toLower();
        // Only lower-case letters and digits remain: ".Tar-GZ" gives "targz".
        ref.classTag.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
        if (ref.classTag.isEmpty()) ref.classTag = QStringLiteral("file");
    } else {
        return ref;
    }
    const QStringList rest = parts.mid(classLength);
    if (rest.isEmpty()) {
        ref.kind = KeyKind::Class;
    } else if (!Same(rest[0], "shell")) {
        return ref;
    } else if (rest.size() == 1) {
        ref.kind = KeyKind::Shell;
    } else if (rest.size() == 2) {
        ref.kind = KeyKind::Verb;
        ref.verb = rest[1];
    } else if (rest.size() == 3 && Same(rest[2], "command")) {
        ref.kind = KeyKind::Command;
        ref.verb = rest[1];
    }
    return ref;
}
