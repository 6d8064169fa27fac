/*
 * Key paths are parsed into a RegistryKey whose kind decides the storage. Class and shell keys
 * count as present without being stored. A verb and its command key share one VerbRecord, loaded
 * from and saved to files under the prefix. OpenKey, CreateKey, DeleteKey and HasSubKey resolve
 * their key against m_current, while KeyExists and FilesOfKey resolve from the root. WriteString
 * and ReadString act on the open key only, so OpenKey must come first. Failures in creating and
 * writing are thrown as RegistryError, which OpenKey turns into false.
 */
#include "shell/ShellRegistry.h"

#include "shell/ContextMenuFiles.h"
#include "shell/DesktopTools.h"
#include "shell/RegistryKey.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

namespace {

// The kind decides: a parsed class, container or shell key always exists; a verb exists when its
// record loads; a command exists only when that record has hasCommandKey set.
bool Exists(const QString& prefix, const RegistryKey& key)
{
    switch (key.kind) {
    case KeyKind::Invalid: return false;
    case KeyKind::Container:
    case KeyKind::Class:
    case KeyKind::Shell: return true;
    case KeyKind::Verb: return LoadVerbRecord(prefix, key).has_value();
    case KeyKind::Command: {
        const auto record = LoadVerbRecord(prefix, key);
        return record && record->hasCommandKey;
    }
    }
    return false;
}

}  // namespace

// pkexec starts the elevated copy with a cleaned environment, so an elevated copy started that way
// always writes below the default prefix; the variable reaches only copies started otherwise.
QString ShellRegistry::DataPrefix()
{
    // A relative prefix would depend on the working folder; it is ignored.
    if (DataPrefixIsOverridden()) return QDir::cleanPath(qEnvironmentVariable(kShellPrefixEnvVar));
    return QString::fromLatin1(kDefaultShellPrefix);
}

// An empty or relative value counts as unset, so DataPrefix falls back to the default; for example
// "share/x" gives /usr/local/share.
bool ShellRegistry::DataPrefixIsOverridden()
{
    const QString value = qEnvironmentVariable(kShellPrefixEnvVar);
    return !value.isEmpty() && QDir::isAbsolutePath(value);
}

// The cleaned prefix is what NotifyShell compares with the standard data folders; for example
// "/usr/local/share/" is kept as "/usr/local/share".
ShellRegistry::ShellRegistry(QString prefix) : m_prefix(QDir::cleanPath(prefix))
{}

ShellRegistry::~ShellRegistry() = default;

bool ShellRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = ResolveKeyPath(m_current, key);
    const RegistryKey ref = ParseKeyPath(path);
    if (ref.kind == KeyKind::Invalid) return false;
    // A missing key is created only when canCreate is set. The leading backslash makes CreateKey
    // take the already resolved path as absolute, so it is not resolved against m_current a second
    // time.
    if (!Exists(m_prefix, ref)) {
        if (!canCreate) return false;
        try {
            CreateKey(QLatin1Char('\\') + path);
        } catch (const RegistryError&) {
            return false;
        }
    }
    // The parsed, normalised path is kept so that later relative lookups and CurrentPath see one
    // spelling; every false return above leaves m_current unchanged.
    m_current = ref.path;
    return true;
}

void ShellRegistry::CloseKey()
{
    m_current.clear();
}

bool ShellRegistry::KeyExists(const QString& key) const
{
    // This resolves from the root and not from the open key.
    return Exists(m_prefix, ParseKeyPath(ResolveKeyPath(QString(), key)));
}

bool ShellRegistry::HasSubKey(const QString& name) const
{
    // With no open key there is nothing to be relative to, so the answer is false rather than a
    // lookup from the root.
    if (m_current.isEmpty()) return false;
    return Exists(m_prefix, ParseKeyPath(ResolveKeyPath(m_current, name)));
}

void ShellRegistry::CreateKey(const QString& key)
{
    const RegistryKey ref = ParseKeyPath(ResolveKeyPath(m_current, key));
    const auto fail = [&key]() {
        throw RegistryError(QStringLiteral("Failed to create key %1").arg(key).toStdString());
    };
    if (ref.kind == KeyKind::Invalid) fail();
    // Class and shell keys are never stored, so they succeed without writing. A command key lives
    // in its verb's record: creating it stores the verb too, with hasCommandKey set. An existing
    // key is not rewritten.
    if (!ref.IsStored()) return;
    std::optional<VerbRecord> record = LoadVerbRecord(m_prefix, ref);
    const bool existed = record.has_value();
    if (!record) record = VerbRecord{};
    if (ref.kind == KeyKind::Command) {
        if (existed && record->hasCommandKey) return;
        record->hasCommandKey = true;
    } else if (existed) {
        return;
    }
    if (!SaveVerbRecord(m_prefix, ref, *record)) fail();
}

bool ShellRegistry::DeleteKey(const QString& key)
{
    const RegistryKey ref = ParseKeyPath(ResolveKeyPath(m_current, key));
    if (!ref.IsStored()) return false;
    std::optional<VerbRecord> record = LoadVerbRecord(m_prefix, ref);
    if (!record) return false;
    // Deleting a command clears only its flag and command line and saves the record again, keeping
    // caption and icon. Deleting a verb removes its files, command included.
    if (ref.kind == KeyKind::Command) {
        if (!record->hasCommandKey) return false;
        record->hasCommandKey = false;
        record->command.reset();
        return SaveVerbRecord(m_prefix, ref, *record);
    }
    return DeleteVerbFiles(m_prefix, ref);
}

void ShellRegistry::WriteString(const QString& name, const QString& value)
{
    const RegistryKey ref = ParseKeyPath(m_current);
    const auto fail = [&name]() {
        throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
    };
    if (!ref.IsStored()) fail();
    std::optional<VerbRecord> record = LoadVerbRecord(m_prefix, ref);
    // Writing needs the key to exist already: a missing record, or a command key that was never
    // created, throws.
    if (!record || (ref.kind == KeyKind::Command && !record->hasCommandKey)) fail();
    // Under a command key only the default value, the command line, is accepted. Under a verb, ""
    // is the caption and "Icon" in any case is the icon. Any other name first drops a same-named
    // entry, compared without case, and is then appended at the end.
    if (ref.kind == KeyKind::Command) {
        if (!name.isEmpty()) fail();
        record->command = value;
    } else if (name.isEmpty()) {
        record->caption = value;
    } else if (name.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0) {
        record->icon = value;
    } else {
        // Other values are only kept; their names must be usable as desktop-entry keys.
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9-]+$")).match(name).hasMatch()) fail();
        auto& others = record->otherValues;
        std::erase_if(others,
                      [&name](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
        others.emplace_back(name, value);
    }
    if (!SaveVerbRecord(m_prefix, ref, *record)) fail();
}

QString ShellRegistry::ReadString(const QString& name) const
{
    const RegistryKey ref = ParseKeyPath(m_current);
    if (!ref.IsStored()) return QString();
    const std::optional<VerbRecord> record = LoadVerbRecord(m_prefix, ref);
    if (!record) return QString();
    // A missing record, a name the key does not hold, and an empty stored value all read back as
    // an empty string.
    if (ref.kind == KeyKind::Command) return name.isEmpty() ? record->command.value_or(QString()) : QString();
    if (name.isEmpty()) return record->caption.value_or(QString());
    if (name.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0) return record->icon.value_or(QString());
    for (const auto& [key, value] : record->otherValues)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QString();
}

void ShellRegistry::NotifyShell() const
{
    // KDE's service cache covers only the data folders it searches; for a prefix outside them a
    // rebuild would only touch the cache of whoever runs this.
    if (!QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).contains(m_prefix)) return;
    // The newer tool is tried first and only the first one found is run; when neither exists,
    // nothing happens.
    for (const char* name : {"kbuildsycoca6", "kbuildsycoca5"}) {
        const QString tool = FindDesktopTool(QLatin1String(name));
        if (!tool.isEmpty()) {
            RunDesktopTool(tool, {});
            break;
        }
    }
}

QStringList ShellRegistry::FilesOfKey(const QString& key) const
{
    const RegistryKey ref = ParseKeyPath(ResolveKeyPath(QString(), key));
    // Only a verb key has files of its own, so a command or any other kind gives an empty list.
    if (ref.kind != KeyKind::Verb) return QStringList();
    return ExistingVerbFiles(m_prefix, ref);
}
