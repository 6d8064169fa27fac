#include "shell/ShellMenus.h"

#include "shell/RunElevatedSupport.h"
#include "shell/ShellRegistry.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

const QString ShellMenuCaption = QStringLiteral("Gy\u00FCjt\u00F6 k\u00F6nyvt\u00E1rba m\u00E1sol\u00E1s ...");

namespace {

const QString kFolderVerb = QStringLiteral("varnok");

QString IconValue() { return ShellMenuProgramPath() + QStringLiteral(",0"); }

// The program in double quotes, then "%1" in double quotes. A double quote inside the program path
// is doubled, so the path stays one argument whatever it contains.
QString CommandValue()
{
    QString program = ShellMenuProgramPath();
    program.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + program + QStringLiteral("\" \"%1\"");
}

// Registration needs every key it opens; one that does not open ends the action with an error
// before anything else is written.
void OpenOrFail(ShellRegistry& registry, const QString& key, bool canCreate)
{
    if (!registry.OpenKey(key, canCreate))
        throw RegistryError(QStringLiteral("Failed to create key %1").arg(key).toStdString());
}

QString FileTypeShellKey(const QString& extension)
{
    return QStringLiteral("\\SystemFileAssociations\\") + extension + QStringLiteral("\\shell");
}

}  // namespace

QString ShellMenuProgramPath() { return OwnExecutablePath(); }

quint32 ShellMenuAction(const QString& params)
{
    if (params == QLatin1String(kRegisterSwitch)) {
        RegisterShellMenus();
        return kErrorSuccess;
    }
    if (params == QLatin1String(kUnregisterSwitch)) {
        UnregisterShellMenus();
        return kErrorSuccess;
    }
    return kErrorGenFailure;
}

void RegisterShellMenus()
{
    RegisterFileTypeMenu(ShellMenuCaption, QStringLiteral(".epub"));
    RegisterFolderMenu();
    ShellRegistry().NotifyShell();
}

void UnregisterShellMenus()
{
    UnregisterFileTypeMenu(ShellMenuCaption, QStringLiteral(".epub"));
    UnregisterFolderMenu();
    ShellRegistry().NotifyShell();
}

void RegisterFileTypeMenu(const QString& caption, const QString& extension)
{
    ShellRegistry registry;
    OpenOrFail(registry, FileTypeShellKey(extension), true);
    OpenOrFail(registry, caption, true);
    registry.WriteString(QStringLiteral("Icon"), IconValue());
    registry.CloseKey();
    OpenOrFail(registry, FileTypeShellKey(extension) + QLatin1Char('\\') + caption + QStringLiteral("\\command"), true);
    registry.WriteString(QString(), CommandValue());
    registry.CloseKey();
}

void UnregisterFileTypeMenu(const QString& caption, const QString& extension)
{
    ShellRegistry registry;
    if (registry.OpenKey(FileTypeShellKey(extension), true)) registry.DeleteKey(caption);
    registry.CloseKey();
}

void RegisterFolderMenu()
{
    ShellRegistry registry;
    OpenOrFail(registry, QStringLiteral("\\Directory\\shell"), false);
    if (!registry.HasSubKey(kFolderVerb)) registry.CreateKey(kFolderVerb);
    registry.CloseKey();
    OpenOrFail(registry, QStringLiteral("\\Directory\\shell\\varnok"), false);
    registry.WriteString(QString(), ShellMenuCaption);
    registry.WriteString(QStringLiteral("Icon"), IconValue());
    if (!registry.HasSubKey(QStringLiteral("command"))) registry.CreateKey(QStringLiteral("Command"));
    registry.CloseKey();
    OpenOrFail(registry, QStringLiteral("\\Directory\\shell\\varnok\\command"), true);
    registry.WriteString(QString(), CommandValue());
    registry.CloseKey();
}

void UnregisterFolderMenu()
{
    ShellRegistry registry;
    if (registry.OpenKey(QStringLiteral("\\Directory\\shell\\varnok"), false)) {
        if (registry.HasSubKey(QStringLiteral("command"))) registry.DeleteKey(QStringLiteral("Command"));
    }
    registry.CloseKey();
    if (registry.OpenKey(QStringLiteral("\\Directory\\shell"), false)) {
        if (registry.HasSubKey(kFolderVerb)) registry.DeleteKey(kFolderVerb);
    }
    registry.CloseKey();
}

bool ShellPrefixIsOwnedByUser()
{
    QString folder = ShellRegistry::DataPrefix();
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0) return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        if (errno != ENOENT) return false;
        const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
        if (parent == folder) return false;
        folder = parent;
    }
}

quint32 RunShellMenuAction(const QString& params, const std::function<void()>& wait)
{
    if (ShellPrefixIsOwnedByUser()) {
        if (!OnElevateProc) return kErrorProcNotFound;
        return OnElevateProc(params);
    }
    return RunElevated(params, wait);
}
