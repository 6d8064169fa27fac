/*
 * Works out the per-user data folder path from the desktop's generic configuration location and
 * AppName, and creates that folder on demand. AppDataPath checks AppName and appends it with
 * trailing delimiters. ForceDirs recurses up to the nearest existing ancestor and makes each
 * missing level on the way back down. AppDataFolder runs the one on the other.
 */
#include "settings/AppData.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

QString AppName = QStringLiteral("Varnok");

namespace {

bool AllowedInFileName(QChar c)
{
    // Code units below 0x20 and the nine listed characters are refused, so AppName stays a single
    // path component.
    if (c.unicode() < 0x20) return false;
    return !QStringView(u"\"*/:<>?\\|").contains(c);
}

}  // namespace

QString PathWithDelimiter(const QString& text)
{
    if (text.isEmpty() || text.endsWith(u'/')) return text;
    return text + u'/';
}

QString AppDataPath()
{
    for (const QChar c : AppName)
        if (!AllowedInFileName(c)) throw std::logic_error(("Invalid chars in AppName: " + AppName).toStdString());
    // An empty location (no home folder known) leaves a relative path, as the start-up expects.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return PathWithDelimiter(PathWithDelimiter(base) + AppName);
}

bool ForceDirs(const QString& path)
{
    if (path.isEmpty()) throw std::runtime_error(("Nem tudom a " + AppDataPath() + "-t létrehozni").toStdString());

    QString folder = path;
    if (folder.endsWith(u'/')) folder.chop(1);
    // "/" itself reduces to nothing here and always exists.
    if (folder.isEmpty() || QFileInfo(folder).isDir()) return true;

    // For "a/b" the parent is "a/", which recurses on "a". A relative "a" with no slash has an
    // empty parent, so that recursive call throws.
    const qsizetype slash = folder.lastIndexOf(u'/');
    const QString parent = slash < 0 ? QString() : folder.left(slash + 1);
    if (!ForceDirs(parent)) return false;
    // A mkdir that fails because the folder appeared in the meantime still counts as success
    // through the isDir check.
    return QDir().mkdir(folder) || QFileInfo(folder).isDir();
}

QString AppDataFolder()
{
    const QString path = AppDataPath();
    ForceDirs(path);
    return path;
}
