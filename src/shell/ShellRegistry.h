#pragma once
// A small registry-like layer over desktop-entry files, with the operations the context-menu
// registration needs: open or create a key, test, create and delete subkeys (deleting everything
// below), write string values (including the unnamed default value), notify the desktop.
//
// Key paths use "\" as separator and compare without regard to letter case. The layer knows this
// shape only:
//   <class>                          "Directory" (inode/directory) or
//                                    "SystemFileAssociations\.<ext>" (MIME type of the extension)
//   <class>\shell                    the verbs of that class
//   <class>\shell\<verb>             one context-menu entry; values "" (its caption) and "Icon"
//   <class>\shell\<verb>\command     value "": the Windows-style command line, "%1" = the path
// Class and shell keys exist whenever the class maps to a known MIME type; they are never stored.
// A verb key is stored as a set of files under the prefix, all rewritten on every change:
//   kio/servicemenus/<id>.desktop       KDE service menu (holds the key's raw values as well)
//   file-manager/actions/<id>.desktop   FileManager-Actions entry (Caja, PCManFM-Qt)
//   nemo/actions/<id>.nemo_action       Nemo action
//   applications/<id>.desktop           "Open With" entry, for file classes only (never folders)
// Files are written only once the verb has a command, so no half entry ever shows in a menu.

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

    explicit ShellRegistry(QString prefix = DataPrefix());
    ~ShellRegistry();
    ShellRegistry(const ShellRegistry&) = delete;
    ShellRegistry& operator=(const ShellRegistry&) = delete;

    QString Prefix() const { return prefix_; }

    // A key starting with "\" is absolute; otherwise it is relative to the open key (or the root).
    // Returns false when the key cannot be opened (unknown shape or class, or missing and
    // canCreate false); the previously open key stays open then.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return current_; }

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

    // Refreshes the desktop caches: update-desktop-database on the applications folder and
    // kbuildsycoca6/5 when they are installed. Missing tools are no error.
    void NotifyShell() const;

    // The files that store a verb key (absolute key path); for inspection and tests.
    QStringList FilesOfKey(const QString& key) const;

private:
    QString prefix_;
    QString current_;  // normalised absolute path of the open key, empty when none
};

// Exec-field quoting of the Desktop Entry specification: the argument in double quotes with
// '"', '`', '$' and '\' escaped by a backslash, and every '%' doubled.
QString DesktopExecQuote(const QString& arg);
// Escapes a string value for a desktop-entry file (\\, \n, \t, \r; a space at either end as \s).
QString DesktopValueEscape(const QString& value);
