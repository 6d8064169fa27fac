/*
 * Turns an href into a "\"-separated entry path by joining it to the folder, splitting it into
 * segments and replaying "." and ".." on a stack. For example, folder "OEBPS" and href
 * "../images/c.jpg" give "images\c.jpg".
 */
#include "epub/EntryPath.h"

#include <QStringList>

std::optional<QString> ResolveEntryPath(const QString& folder, const QString& href)
{
    if (href.isEmpty()) return std::nullopt;
    QString joined = href;
    joined.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!folder.isEmpty()) joined = folder + QLatin1Char('\\') + joined;

    QStringList kept;
    for (const QString& segment : joined.split(QLatin1Char('\\'))) {
        if (segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) {
            // For example, an empty folder with href "../x" has nothing to step back from, so
            // there is no result.
            if (kept.isEmpty()) return std::nullopt;  // above the archive's root
            kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.join(QLatin1Char('\\'));
}
