#pragma once
// A small registry-like layer over desktop-entry files, with the operations the context-menu
// registration needs: open or create a key, test, create and delete subkeys (deleting everything
// below), write string values (including the unnamed default value), notify the desktop.
//
// Key paths use "\" as separator and compare without regard to letter case. The layer knows this
// shape only (RegistryKey.h):
//   <class>                          "Directory" (inode/directory) or
//                                    "SystemFileAssociations\.<ext>" (MIME type of the extension)
//   <class>\shell                    the verbs of that class
//   <class>\shell\<verb>             one context-menu entry; values "" (its caption) and "Icon"
//   <class>\shell\<verb>\command     value "": the Windows-style command line, "%1" = the path
// Class and shell keys exist whenever the class maps to a known MIME type; they are never stored.
// A verb key is stored as the context-menu files of ContextMenuFiles.h.

#include <QString>
#include <QStringList>

#include <stdexcept>

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Environment variable that overrides the data prefix (must be an absolute path).
inline constexpr char kShellPrefixEnvVar[] = "VARNOK_SHELL_PREFIX";
inline constexpr char kDefaultShellPrefix[] = "/usr/local/share";

class ShellRegistry {
public:
    // The data prefix: VARNOK_SHELL_PREFIX when it is an absolute path, else /usr/local/share.
    static QString DataPrefix();
    // True when VARNOK_SHELL_PREFIX chose the prefix.
    static bool DataPrefixIsOverridden();

    explicit ShellRegistry(QString prefix = DataPrefix());
    ~ShellRegistry();
    ShellRegistry(const ShellRegistry&) = delete;
    ShellRegistry& operator=(const ShellRegistry&) = delete;

    QString Prefix() const { return m_prefix; }

    // A key starting with "\" is absolute; otherwise it is relative to the open key (or the root).
    // Returns false when the key cannot be opened (unknown shape or class, or missing and
    // canCreate false); the previously open key stays open then.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return m_current; }

    bool KeyExists(const QString& key) const;
    bool HasSubKey(const QString& name) const;  // relative to the open key
    // Creates the key and every missing key above it; throws RegistryError
    // "Failed to create key %s" when that is impossible.
    void CreateKey(const QString& key);
    // Deletes the key with everything below it. False when there was nothing to delete or the key
    // cannot be deleted (class and shell keys are not stored and are never deleted).
    bool DeleteKey(const QString& key);
    // Writes a value of the open key ("" = default value); throws RegistryError
    // "Failed to set data for '%s'" when the key cannot hold it or the files cannot be written.
    void WriteString(const QString& name, const QString& value);
    // Reads a value back; empty when missing.
    QString ReadString(const QString& name) const;

    // Refreshes KDE's service cache (kbuildsycoca6/5) when the prefix is one of the data folders
    // the desktop searches. A missing tool is no error.
    void NotifyShell() const;

    // The files that store a verb key (absolute key path); for inspection and tests.
    QStringList FilesOfKey(const QString& key) const;

private:
    QString m_prefix;
    QString m_current;  // normalised absolute path of the open key, empty when none
};
