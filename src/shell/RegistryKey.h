#pragma once
// Key paths of the registry layer (see ShellRegistry.h): "\"-separated, compared without regard to
// letter case, and only of the shapes the context-menu entries need.

#include <QString>
#include <QStringList>

enum class KeyKind { Invalid, Container, Class, Shell, Verb, Command };

struct RegistryKey {
    KeyKind kind = KeyKind::Invalid;
    QString path;       // normalised absolute path, without leading separator
    QString classPath;  // e.g. "Directory", "SystemFileAssociations\.epub"
    QString mimeType;
    QString classTag;  // "folder" or the extension, used in file names
    QString verb;

    // Verb and command keys are stored in files; the keys above them only follow from their shape.
    bool IsStored() const { return kind == KeyKind::Verb || kind == KeyKind::Command; }
};

// The absolute path of `key` seen from the open key `current` (empty when none): a key starting
// with "\" is absolute, any other relative to `current`. Empty parts are dropped.
QString ResolveKeyPath(const QString& current, const QString& key);

// What an absolute key path names. A file class needs an extension with a known MIME type.
RegistryKey ParseKeyPath(const QString& path);
