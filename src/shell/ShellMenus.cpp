#include "shell/ShellMenus.h"

#include "formats/BookFormat.h"
#include "shell/CommandLine.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellRegistry.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

const QString ShellMenuCaption = QStringLiteral("Gy\u00FCjt\u00F6 k\u00F6nyvt\u00E1rba m\u00E1sol\u00E1s ...");

namespace {

const QString kFolderVerb = QStringLiteral("varnok");

quint32 (*g_inProcessAction)(const QString&) = nullptr;

QString IconValue()
{
    return ShellMenuProgramPath() + QStringLiteral(",0");
}

// The program in double quotes, then "%1" in double quotes. A double quote inside the program path
// is doubled, so the path stays one argument whatever it contains.
QString CommandValue()
{
    return QuoteArgument(ShellMenuProgramPath(), Quoting::Always) + QStringLiteral(" \"%1\"");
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

QString ShellMenuProgramPath()
{
    return OwnExecutablePath();
}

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

QStringList BookMenuExtensions()
{
    const QMimeDatabase database;
    // The desktop knows a type by its own name; an alias among the formats' names counts as it.
    QSet<QString> bookTypes;
    for (const QString& name : BookMimeTypes())
        if (const QMimeType type = database.mimeTypeForName(name); type.isValid()) bookTypes.insert(type.name());
    QStringList extensions;
    QSet<QString> covered;
    for (const QString& extension : BookExtensions()) {
        const QMimeType type = database.mimeTypeForFile(QLatin1Char('x') + extension, QMimeDatabase::MatchExtension);
        if (!type.isValid() || !bookTypes.contains(type.name()) || covered.contains(type.name())) continue;
        covered.insert(type.name());
        extensions << extension;
    }
    return extensions;
}

void RegisterShellMenus()
{
    for (const QString& extension : BookMenuExtensions()) RegisterFileTypeMenu(ShellMenuCaption, extension);
    RegisterFolderMenu();
    ShellRegistry().NotifyShell();
}

void UnregisterShellMenus()
{
    // Every format's extension, not only those the MIME database maps today: an entry written
    // when it mapped more still goes.
    for (const QString& extension : BookExtensions()) UnregisterFileTypeMenu(ShellMenuCaption, extension);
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
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        if (errno != ENOENT) return false;
        const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
        if (parent == folder) return false;
        folder = parent;
    }
}

quint32 RunShellMenuAction(const QString& params, const std::function<void()>& wait)
{
    if (ShellPrefixIsOwnedByUser()) return g_inProcessAction ? g_inProcessAction(params) : ShellMenuAction(params);
    // pkexec clears the environment, so the elevated copy would write below the default prefix
    // instead of the one the user named. Root writes any prefix in process.
    if (!IsProcessElevated() && ShellRegistry::DataPrefixIsOverridden())
        throw ShellPrefixRefused(ShellRegistry::DataPrefix());
    return RunElevated(params, wait);
}

void SetInProcessShellActionForTesting(quint32 (*action)(const QString& params))
{
    g_inProcessAction = action;
}

ShellPrefixRefused::ShellPrefixRefused(const QString& prefix)
    : std::runtime_error(QStringLiteral("%1 names %2, a folder of another user; nothing was written")
                             .arg(QLatin1String(kShellPrefixEnvVar), prefix)
                             .toStdString()),
      m_prefix(prefix)
{}
