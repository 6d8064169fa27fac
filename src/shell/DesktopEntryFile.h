#pragma once
// The desktop-entry file format, as far as the context-menu files use it: groups of key=value
// lines, values escaped by the Desktop Entry rules, Exec arguments quoted by them.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct DesktopFileGroup {
    QString name;
    std::vector<std::pair<QString, QString>> entries;  // key, unescaped value, in file order

    void Set(const QString& key, const QString& value) { entries.emplace_back(key, value); }
};

// The groups of a file; empty when it cannot be read or is larger than 1 MB. Comments, lines
// outside a group and lines over 65,536 characters are skipped.
std::vector<DesktopFileGroup> ReadDesktopFile(const QString& path);

// Creates `folder` with its missing parents, each readable and searchable by every user, since
// entries written by root under a restrictive umask must still reach every user's file manager.
// The folders it made are appended to *created, outermost first. False when the folder cannot be
// made.
bool MakeSharedFolder(const QString& folder, QStringList* created = nullptr);

// Writes the groups atomically, readable by every user whatever the umask, executable as well when
// asked (KIO wants service menus so). The folder must exist. False on any failure.
bool WriteDesktopFile(const QString& path, const std::vector<DesktopFileGroup>& groups, bool executable);

// Exec-field quoting of the Desktop Entry specification: the argument in double quotes with
// '"', '`', '$' and '\' escaped by a backslash, and every '%' doubled.
QString DesktopExecQuote(const QString& arg);
// Escapes a string value for a desktop-entry file (\\, \n, \t, \r; a space at either end as \s).
QString DesktopValueEscape(const QString& value);
QString DesktopValueUnescape(const QString& value);
