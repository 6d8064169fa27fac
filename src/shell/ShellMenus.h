#pragma once
// File-manager context-menu entries for book files of every format (BookMimeTypes) and for
// folders: both start the program with the clicked path as its single argument. The entries are written through ShellRegistry as
// desktop-entry files under the data prefix (see ShellRegistry.h).

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <stdexcept>

// "Gyüjtö könyvtárba másolás ..." in every interface language.
extern const QString ShellMenuCaption;

inline constexpr char kRegisterSwitch[] = "/register_global_file_associations";
inline constexpr char kUnregisterSwitch[] = "/unregister_global_file_associations";

// The elevated action handler (an ElevatedTaskProc): exactly one of the two switches, letter case
// significant; 0 on success, 31 for any other string. Registry errors are not caught here.
quint32 ShellMenuAction(const QString& params);

void RegisterShellMenus();
void UnregisterShellMenus();

// The extensions whose file type gets the entry: for each MIME type of a book format that the
// desktop's MIME database knows, the first extension it gives that type (".mobi" stands for
// ".prc" too: a second entry for one type would show the item twice on its files).
QStringList BookMenuExtensions();

// `extension` with its leading dot, e.g. ".epub".
void RegisterFileTypeMenu(const QString& caption, const QString& extension);
void UnregisterFileTypeMenu(const QString& caption, const QString& extension);
void RegisterFolderMenu();
void UnregisterFolderMenu();

// The program path the entries start: the running executable.
QString ShellMenuProgramPath();

// True when this process may write the entries itself: the data prefix, or its nearest existing
// parent folder, belongs to the effective user (a per-user prefix such as ~/.local/share, or any
// prefix when running as root).
bool ShellPrefixIsOwnedByUser();

// A prefix named by VARNOK_SHELL_PREFIX that this user cannot write, and that the elevated copy
// would not see. what() is a short technical reason naming it; the text a user reads lives in the
// message table, filled from Prefix().
class ShellPrefixRefused : public std::runtime_error {
public:
    explicit ShellPrefixRefused(const QString& prefix);
    const QString& Prefix() const { return m_prefix; }

private:
    QString m_prefix;
};

// What the registration buttons run: ShellMenuAction in this process when the prefix is the
// user's own (no rights to raise, and the elevated copy would not see a per-user prefix, since
// pkexec clears the environment), through RunElevated otherwise. Returns the action's result
// code. Throws ShellPrefixRefused, before anything is written, when VARNOK_SHELL_PREFIX names a
// prefix of another user and this process is not root.
quint32 RunShellMenuAction(const QString& params, const std::function<void()>& wait);

// Tests of the buttons put a recording action in place of ShellMenuAction on the in-process path;
// nullptr restores ShellMenuAction.
void SetInProcessShellActionForTesting(quint32 (*action)(const QString& params));
