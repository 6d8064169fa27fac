#include "shell/ShellRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// ---- desktop-entry files (only what our own files use) --------------------------------------

struct Group {
    QString name;
    std::vector<std::pair<QString, QString>> entries;  // key, unescaped value

    void Set(const QString& key, const QString& value) { entries.emplace_back(key, value); }
};

QString DesktopValueUnescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('s')) out += QLatin1Char(' ');
        else if (next == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (next == QLatin1Char('t')) out += QLatin1Char('\t');
        else if (next == QLatin1Char('r')) out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\')) out += QLatin1Char('\\');
        else out += QLatin1Char('\\') + next;
    }
    return out;
}

std::vector<Group> ReadDesktopFile(const QString& path)
{
    std::vector<Group> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return groups;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            groups.push_back(Group{line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || groups.empty()) continue;
        groups.back().Set(line.left(eq).trimmed(), DesktopValueUnescape(line.mid(eq + 1).trimmed()));
    }
    return groups;
}

// Creates the folder with its missing parents, each readable by every user: entries written by
// root under a restrictive umask must still reach every user's file manager.
bool MakeSharedFolder(const QString& folder)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (f == QFileInfo(f).absolutePath()) break;
    }
    if (!QDir().mkpath(folder)) return false;
    for (const QString& f : missing)
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return QFileInfo(folder).isDir();
}

bool WriteDesktopFile(const QString& path, const std::vector<Group>& groups, bool executable)
{
    if (!MakeSharedFolder(QFileInfo(path).absolutePath())) return false;
    QString text;
    for (const Group& group : groups) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QLatin1Char('[') + group.name + QLatin1String("]\n");
        for (const auto& [key, value] : group.entries)
            text += key + QLatin1Char('=') + DesktopValueEscape(value) + QLatin1Char('\n');
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    if (!file.commit()) return false;
    // Written by root for every user: readable by all whatever the umask, and KIO wants service
    // menus executable.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther;
    if (executable) permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return QFile::setPermissions(path, permissions);
}

bool RemoveFileIfPresent(const QString& path) { return !QFile::exists(path) || QFile::remove(path); }

// ---- key paths ---------------------------------------------------------------------------

enum class KeyKind { Invalid, Container, Class, Shell, Verb, Command };

struct KeyRef {
    KeyKind kind = KeyKind::Invalid;
    QString path;       // normalised absolute path, without leading separator
    QString classPath;  // e.g. "Directory", "SystemFileAssociations\.epub"
    QString mimeType;
    QString classTag;  // "folder" or the extension, used in file names
    bool fileClass = false;
    QString verb;
};

QStringList SplitKey(const QString& key)
{
    QStringList parts;
    for (const QString& part : key.split(QLatin1Char('\\')))
        if (!part.isEmpty()) parts << part;
    return parts;
}

bool Same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

KeyRef ParseKey(const QStringList& parts)
{
    KeyRef ref;
    ref.path = parts.join(QLatin1Char('\\'));
    if (parts.isEmpty()) return ref;
    qsizetype classLength = 0;
    if (Same(parts[0], "Directory")) {
        classLength = 1;
        ref.classPath = QStringLiteral("Directory");
        ref.mimeType = QStringLiteral("inode/directory");
        ref.classTag = QStringLiteral("folder");
    } else if (Same(parts[0], "SystemFileAssociations")) {
        if (parts.size() == 1) {
            ref.kind = KeyKind::Container;
            return ref;
        }
        const QString extension = parts[1];
        if (!extension.startsWith(QLatin1Char('.')) || extension.size() < 2) return ref;
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(QLatin1Char('x') + extension,
                                                               QMimeDatabase::MatchExtension);
        if (!mime.isValid() || mime.isDefault()) return ref;
        classLength = 2;
        ref.classPath = QStringLiteral("SystemFileAssociations\\") + extension.toLower();
        ref.mimeType = mime.name();
        ref.classTag = extension.mid(1).toLower();
        ref.classTag.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
        if (ref.classTag.isEmpty()) ref.classTag = QStringLiteral("file");
        ref.fileClass = true;
    } else {
        return ref;
    }
    const QStringList rest = parts.mid(classLength);
    if (rest.isEmpty()) {
        ref.kind = KeyKind::Class;
    } else if (!Same(rest[0], "shell")) {
        return ref;
    } else if (rest.size() == 1) {
        ref.kind = KeyKind::Shell;
    } else if (rest.size() == 2) {
        ref.kind = KeyKind::Verb;
        ref.verb = rest[1];
    } else if (rest.size() == 3 && Same(rest[2], "command")) {
        ref.kind = KeyKind::Command;
        ref.verb = rest[1];
    }
    return ref;
}

// ---- verb records ----------------------------------------------------------------------

// The raw values of one verb key, kept in a group of the KDE service menu file.
const QString kRecordGroup = QStringLiteral("X-Varnok Registry Key");
const QString kActionId = QStringLiteral("varnok");

struct VerbRecord {
    std::optional<QString> caption;  // default value
    std::optional<QString> icon;
    bool hasCommandKey = false;
    std::optional<QString> command;
    std::vector<std::pair<QString, QString>> otherValues;
};

struct VerbFiles {
    QString serviceMenu, fileManagerAction, nemoAction, application;
    QStringList All() const { return {serviceMenu, fileManagerAction, nemoAction, application}; }
};

VerbFiles FilesFor(const QString& prefix, const KeyRef& ref)
{
    // Verb names compare without regard to case, so the file name hashes the lower-case name.
    const QByteArray hash = QCryptographicHash::hash(ref.verb.toLower().toUtf8(), QCryptographicHash::Sha1)
                                .toHex()
                                .left(12);
    const QString id = QStringLiteral("varnok-%1-%2").arg(ref.classTag, QString::fromLatin1(hash));
    VerbFiles files;
    files.serviceMenu = prefix + QStringLiteral("/kio/servicemenus/") + id + QStringLiteral(".desktop");
    files.fileManagerAction = prefix + QStringLiteral("/file-manager/actions/") + id + QStringLiteral(".desktop");
    files.nemoAction = prefix + QStringLiteral("/nemo/actions/") + id + QStringLiteral(".nemo_action");
    files.application = prefix + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
    return files;
}

std::optional<VerbRecord> LoadRecord(const QString& prefix, const KeyRef& ref)
{
    const QString path = FilesFor(prefix, ref).serviceMenu;
    if (!QFile::exists(path)) return std::nullopt;
    VerbRecord record;
    for (const Group& group : ReadDesktopFile(path)) {
        if (group.name != kRecordGroup) continue;
        for (const auto& [key, value] : group.entries) {
            if (key == QLatin1String("Default")) record.caption = value;
            else if (key == QLatin1String("Icon")) record.icon = value;
            else if (key == QLatin1String("CommandKey")) record.hasCommandKey = value == QLatin1String("true");
            else if (key == QLatin1String("Command")) record.command = value;
            else if (key.startsWith(QLatin1String("Value-"))) record.otherValues.emplace_back(key.mid(6), value);
        }
    }
    return record;
}

// Splits a Windows-style command line: blanks separate, "..." groups, "" inside stands for '"'.
QStringList SplitCommandLine(const QString& command)
{
    QStringList args;
    QString arg;
    bool inQuotes = false, haveArg = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c == QLatin1Char('"')) {
            haveArg = true;
            if (inQuotes && i + 1 < command.size() && command[i + 1] == QLatin1Char('"')) {
                arg += c;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (haveArg) args << arg;
            arg.clear();
            haveArg = false;
        } else {
            arg += c;
            haveArg = true;
        }
    }
    if (haveArg) args << arg;
    return args;
}

// The Exec value for a command line; "%1" (the clicked item) becomes `fieldCode`.
QString ExecLine(const QString& command, const QString& fieldCode)
{
    QStringList out;
    for (const QString& arg : SplitCommandLine(command))
        out << ((arg == QLatin1String("%1") || arg.compare(QLatin1String("%L"), Qt::CaseInsensitive) == 0)
                    ? fieldCode
                    : DesktopExecQuote(arg));
    return out.join(QLatin1Char(' '));
}

// "program,0" names the program's first icon. Here that is the icon named after the program,
// taken from an image beside it when there is one, otherwise from the icon theme.
QString IconName(const QString& value)
{
    QString path = value;
    const qsizetype comma = path.lastIndexOf(QLatin1Char(','));
    if (comma > 0 && QRegularExpression(QStringLiteral("^-?\\d+$")).match(path.mid(comma + 1)).hasMatch())
        path = path.left(comma);
    const QFileInfo info(path);
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    if (base.isEmpty()) return QString();
    if (info.isAbsolute())
        for (const char* suffix : {".svg", ".png"}) {
            const QString image = info.absolutePath() + QLatin1Char('/') + base + QLatin1String(suffix);
            if (QFileInfo(image).isFile()) return image;
        }
    return base;
}

bool SaveRecord(const QString& prefix, const KeyRef& ref, const VerbRecord& record)
{
    const VerbFiles files = FilesFor(prefix, ref);
    const QString caption = record.caption.value_or(ref.verb);
    const QString icon = record.icon ? IconName(*record.icon) : QString();
    const bool complete = record.hasCommandKey && record.command && !SplitCommandLine(*record.command).isEmpty();
    const QString mimeList = ref.mimeType + QLatin1Char(';');

    Group recordGroup{kRecordGroup, {}};
    recordGroup.Set(QStringLiteral("Key"), ref.classPath + QStringLiteral("\\shell\\") + ref.verb);
    if (record.caption) recordGroup.Set(QStringLiteral("Default"), *record.caption);
    if (record.icon) recordGroup.Set(QStringLiteral("Icon"), *record.icon);
    for (const auto& [name, value] : record.otherValues) recordGroup.Set(QStringLiteral("Value-") + name, value);
    if (record.hasCommandKey) recordGroup.Set(QStringLiteral("CommandKey"), QStringLiteral("true"));
    if (record.command) recordGroup.Set(QStringLiteral("Command"), *record.command);

    // KDE service menu: the record always, the menu action only with a command.
    Group service{QStringLiteral("Desktop Entry"), {}};
    service.Set(QStringLiteral("Type"), QStringLiteral("Service"));
    service.Set(QStringLiteral("Name"), caption);
    service.Set(QStringLiteral("MimeType"), mimeList);
    service.Set(QStringLiteral("X-KDE-ServiceTypes"), QStringLiteral("KonqPopupMenu/Plugin"));
    std::vector<Group> serviceGroups;
    if (complete) {
        service.Set(QStringLiteral("Actions"), kActionId + QLatin1Char(';'));
        Group action{QStringLiteral("Desktop Action ") + kActionId, {}};
        action.Set(QStringLiteral("Name"), caption);
        if (!icon.isEmpty()) action.Set(QStringLiteral("Icon"), icon);
        action.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%f")));
        serviceGroups = {service, action, recordGroup};
    } else {
        serviceGroups = {service, recordGroup};
    }
    if (!WriteDesktopFile(files.serviceMenu, serviceGroups, true)) return false;

    if (!complete)
        return RemoveFileIfPresent(files.fileManagerAction) && RemoveFileIfPresent(files.nemoAction) &&
               RemoveFileIfPresent(files.application);

    Group fma{QStringLiteral("Desktop Entry"), {}};
    fma.Set(QStringLiteral("Type"), QStringLiteral("Action"));
    fma.Set(QStringLiteral("Name"), caption);
    if (!icon.isEmpty()) fma.Set(QStringLiteral("Icon"), icon);
    fma.Set(QStringLiteral("Profiles"), kActionId + QLatin1Char(';'));
    Group profile{QStringLiteral("X-Action-Profile ") + kActionId, {}};
    profile.Set(QStringLiteral("MimeTypes"), mimeList);
    profile.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%f")));
    profile.Set(QStringLiteral("SelectionCount"), QStringLiteral("=1"));
    if (!WriteDesktopFile(files.fileManagerAction, {fma, profile}, false)) return false;

    Group nemo{QStringLiteral("Nemo Action"), {}};
    nemo.Set(QStringLiteral("Active"), QStringLiteral("true"));
    nemo.Set(QStringLiteral("Name"), caption);
    nemo.Set(QStringLiteral("Comment"), caption);
    nemo.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%F")));
    if (!icon.isEmpty()) nemo.Set(QStringLiteral("Icon-Name"), icon);
    nemo.Set(QStringLiteral("Selection"), QStringLiteral("s"));
    nemo.Set(QStringLiteral("Mimetypes"), mimeList);
    if (!WriteDesktopFile(files.nemoAction, {nemo}, false)) return false;

    // "Open With" only for file types: an application entry for inode/directory would let the
    // program take over opening folders.
    if (!ref.fileClass) return RemoveFileIfPresent(files.application);
    Group app{QStringLiteral("Desktop Entry"), {}};
    app.Set(QStringLiteral("Type"), QStringLiteral("Application"));
    app.Set(QStringLiteral("Name"), caption);
    if (!icon.isEmpty()) app.Set(QStringLiteral("Icon"), icon);
    app.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%f")));
    app.Set(QStringLiteral("MimeType"), mimeList);
    app.Set(QStringLiteral("NoDisplay"), QStringLiteral("true"));
    app.Set(QStringLiteral("Terminal"), QStringLiteral("false"));
    return WriteDesktopFile(files.application, {app}, false);
}

bool IsStoredKind(KeyKind kind) { return kind == KeyKind::Verb || kind == KeyKind::Command; }

// pkexec gives the elevated copy a minimal PATH; look in the usual places when PATH has nothing.
QString FindTool(const QString& name)
{
    QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/sbin"),
                   QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")});
    return tool;
}

void RunQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The caches these tools write are read by every user, whatever umask the caller has.
    process.setChildProcessModifier([] { umask(022); });
    process.start();
    if (process.waitForStarted() && !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace

QString DesktopExecQuote(const QString& arg)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%')) out += QLatin1Char('%');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString DesktopValueEscape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
        // Readers drop blanks around a value, so a space at either end is written as \s.
        else if (c == QLatin1Char(' ') && (i == 0 || i == value.size() - 1)) out += QLatin1String("\\s");
        else out += c;
    }
    return out;
}

// pkexec starts the elevated copy with a cleaned environment, so an elevated copy started that way
// always writes below the default prefix; the variable reaches only copies started otherwise.
QString ShellRegistry::DataPrefix()
{
    const QString value = qEnvironmentVariable(kShellPrefixEnvVar);
    // A relative prefix would depend on the working folder; it is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QString::fromLatin1(kDefaultShellPrefix);
}

ShellRegistry::ShellRegistry(QString prefix) : prefix_(QDir::cleanPath(prefix)) {}

ShellRegistry::~ShellRegistry() = default;

namespace {

QString Resolve(const QString& current, const QString& key)
{
    if (key.startsWith(QLatin1Char('\\')) || current.isEmpty()) return SplitKey(key).join(QLatin1Char('\\'));
    return SplitKey(current + QLatin1Char('\\') + key).join(QLatin1Char('\\'));
}

bool Exists(const QString& prefix, const KeyRef& ref)
{
    switch (ref.kind) {
    case KeyKind::Invalid: return false;
    case KeyKind::Container:
    case KeyKind::Class:
    case KeyKind::Shell: return true;
    case KeyKind::Verb: return LoadRecord(prefix, ref).has_value();
    case KeyKind::Command: {
        const auto record = LoadRecord(prefix, ref);
        return record && record->hasCommandKey;
    }
    }
    return false;
}

}  // namespace

bool ShellRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(current_, key);
    const KeyRef ref = ParseKey(SplitKey(path));
    if (ref.kind == KeyKind::Invalid) return false;
    if (!Exists(prefix_, ref)) {
        if (!canCreate) return false;
        try {
            CreateKey(QLatin1Char('\\') + path);
        } catch (const RegistryError&) {
            return false;
        }
    }
    current_ = ref.path;
    return true;
}

void ShellRegistry::CloseKey() { current_.clear(); }

bool ShellRegistry::KeyExists(const QString& key) const
{
    return Exists(prefix_, ParseKey(SplitKey(Resolve(QString(), key))));
}

bool ShellRegistry::HasSubKey(const QString& name) const
{
    if (current_.isEmpty()) return false;
    return Exists(prefix_, ParseKey(SplitKey(Resolve(current_, name))));
}

void ShellRegistry::CreateKey(const QString& key)
{
    const KeyRef ref = ParseKey(SplitKey(Resolve(current_, key)));
    const auto fail = [&key]() { throw RegistryError(QStringLiteral("Failed to create key %1").arg(key).toStdString()); };
    if (ref.kind == KeyKind::Invalid) fail();
    if (!IsStoredKind(ref.kind)) return;
    std::optional<VerbRecord> record = LoadRecord(prefix_, ref);
    const bool existed = record.has_value();
    if (!record) record = VerbRecord{};
    if (ref.kind == KeyKind::Command) {
        if (existed && record->hasCommandKey) return;
        record->hasCommandKey = true;
    } else if (existed) {
        return;
    }
    if (!SaveRecord(prefix_, ref, *record)) fail();
}

bool ShellRegistry::DeleteKey(const QString& key)
{
    const KeyRef ref = ParseKey(SplitKey(Resolve(current_, key)));
    if (!IsStoredKind(ref.kind)) return false;
    std::optional<VerbRecord> record = LoadRecord(prefix_, ref);
    if (!record) return false;
    if (ref.kind == KeyKind::Command) {
        if (!record->hasCommandKey) return false;
        record->hasCommandKey = false;
        record->command.reset();
        return SaveRecord(prefix_, ref, *record);
    }
    bool removed = true;
    for (const QString& file : FilesFor(prefix_, ref).All()) removed = RemoveFileIfPresent(file) && removed;
    return removed;
}

void ShellRegistry::WriteString(const QString& name, const QString& value)
{
    const KeyRef ref = ParseKey(SplitKey(current_));
    const auto fail = [&name]() {
        throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
    };
    if (!IsStoredKind(ref.kind)) fail();
    std::optional<VerbRecord> record = LoadRecord(prefix_, ref);
    if (!record || (ref.kind == KeyKind::Command && !record->hasCommandKey)) fail();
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
        std::erase_if(others, [&name](const auto& entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        others.emplace_back(name, value);
    }
    if (!SaveRecord(prefix_, ref, *record)) fail();
}

QString ShellRegistry::ReadString(const QString& name) const
{
    const KeyRef ref = ParseKey(SplitKey(current_));
    if (!IsStoredKind(ref.kind)) return QString();
    const std::optional<VerbRecord> record = LoadRecord(prefix_, ref);
    if (!record) return QString();
    if (ref.kind == KeyKind::Command) return name.isEmpty() ? record->command.value_or(QString()) : QString();
    if (name.isEmpty()) return record->caption.value_or(QString());
    if (name.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0) return record->icon.value_or(QString());
    for (const auto& [key, value] : record->otherValues)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QString();
}

void ShellRegistry::NotifyShell() const
{
    const QString applications = prefix_ + QStringLiteral("/applications");
    const QString updater = FindTool(QStringLiteral("update-desktop-database"));
    if (!updater.isEmpty() && QFileInfo(applications).isDir()) RunQuietly(updater, {applications});
    // KDE's service cache covers only the data folders it searches; for a prefix outside them a
    // rebuild would only touch the cache of whoever runs this.
    if (!QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).contains(prefix_)) return;
    for (const char* name : {"kbuildsycoca6", "kbuildsycoca5"}) {
        const QString tool = FindTool(QLatin1String(name));
        if (!tool.isEmpty()) {
            RunQuietly(tool, {});
            break;
        }
    }
}

QStringList ShellRegistry::FilesOfKey(const QString& key) const
{
    const KeyRef ref = ParseKey(SplitKey(Resolve(QString(), key)));
    QStringList files;
    if (ref.kind != KeyKind::Verb) return files;
    for (const QString& file : FilesFor(prefix_, ref).All())
        if (QFile::exists(file)) files << file;
    return files;
}
