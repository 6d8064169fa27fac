#include "shell/ContextMenuFiles.h"

#include "shell/CommandLine.h"
#include "shell/DesktopEntryFile.h"
#include "shell/DesktopTools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The raw values of one verb key, kept in a group of the KDE service menu file.
const QString kRecordGroup = QStringLiteral("X-Varnok Registry Key");
const QString kCreatedKey = QStringLiteral("Created-");
const QString kActionId = QStringLiteral("varnok");
const QString kServiceMenuFolder = QStringLiteral("kio/servicemenus");
const QString kFileManagerFolder = QStringLiteral("file-manager/actions");
const QString kNemoFolder = QStringLiteral("nemo/actions");
const QString kApplicationsFolder = QStringLiteral("applications");

struct VerbFiles {
    QString serviceMenu, fileManagerAction, nemoAction;
    QString legacyApplication;  // the "Open With" entry earlier versions wrote
};

VerbFiles FilesFor(const QString& prefix, const RegistryKey& verb)
{
    // Verb names compare without regard to case, so the file name hashes the lower-case name.
    const QByteArray hash =
        QCryptographicHash::hash(verb.verb.toLower().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString id = QStringLiteral("varnok-%1-%2").arg(verb.classTag, QString::fromLatin1(hash));
    const auto in = [&prefix](const QString& folder, const QString& name) {
        return prefix + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    };
    return VerbFiles{in(kServiceMenuFolder, id + QStringLiteral(".desktop")),
                     in(kFileManagerFolder, id + QStringLiteral(".desktop")),
                     in(kNemoFolder, id + QStringLiteral(".nemo_action")),
                     in(kApplicationsFolder, id + QStringLiteral(".desktop"))};
}

bool RemoveFileIfPresent(const QString& path)
{
    return !QFile::exists(path) || QFile::remove(path);
}

// The Exec value for a command line; "%1" (the clicked item) becomes `fieldCode`.
QString ExecLine(const QString& command, const QString& fieldCode)
{
    QStringList out;
    for (const QString& arg : SplitArguments(command))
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

// Makes the folders, noting those that did not exist yet in the record.
bool MakeFolders(const QString& prefix, const QStringList& folders, VerbRecord& record)
{
    QStringList created;
    bool made = true;
    for (const QString& folder : folders) made = MakeSharedFolder(prefix + QLatin1Char('/') + folder, &created) && made;
    const QDir base(prefix);
    for (const QString& folder : created) {
        const QString relative = base.relativeFilePath(folder);
        if (!record.createdFolders.contains(relative)) record.createdFolders << relative;
    }
    return made;
}

// An earlier version's application entry goes, and the MIME cache that lists it is rebuilt. A
// cache that then lists nothing is removed, since only that entry had made it worth having.
bool RemoveLegacyApplication(const QString& path)
{
    if (!QFile::exists(path)) return true;
    if (!QFile::remove(path)) return false;
    const QString folder = QFileInfo(path).absolutePath();
    const QString updater = FindDesktopTool(QStringLiteral("update-desktop-database"));
    if (updater.isEmpty()) return true;
    RunDesktopTool(updater, {folder});
    const QString cache = folder + QStringLiteral("/mimeinfo.cache");
    QFile file(cache);
    if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "[MIME Cache]") {
        file.close();
        QFile::remove(cache);
    }
    return true;
}

DesktopFileGroup RecordGroup(const RegistryKey& verb, const VerbRecord& record)
{
    DesktopFileGroup group{kRecordGroup, {}};
    group.Set(QStringLiteral("Key"), verb.classPath + QStringLiteral("\\shell\\") + verb.verb);
    if (record.caption) group.Set(QStringLiteral("Default"), *record.caption);
    if (record.icon) group.Set(QStringLiteral("Icon"), *record.icon);
    for (const auto& [name, value] : record.otherValues) group.Set(QStringLiteral("Value-") + name, value);
    if (record.hasCommandKey) group.Set(QStringLiteral("CommandKey"), QStringLiteral("true"));
    if (record.command) group.Set(QStringLiteral("Command"), *record.command);
    for (qsizetype i = 0; i < record.createdFolders.size(); ++i)
        group.Set(kCreatedKey + QString::number(i + 1), record.createdFolders[i]);
    return group;
}

// The verbs of ours whose records lie in the prefix, other than `except`.
std::vector<RegistryKey> OtherVerbs(const QString& prefix, const RegistryKey& except)
{
    std::vector<RegistryKey> verbs;
    const QString exceptMenu = FilesFor(prefix, except).serviceMenu;
    const QString folder = prefix + QLatin1Char('/') + kServiceMenuFolder;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("varnok-*.desktop")}, QDir::Files)) {
        for (const DesktopFileGroup& group : ReadDesktopFile(folder + QLatin1Char('/') + name)) {
            if (group.name != kRecordGroup) continue;
            for (const auto& [key, value] : group.entries) {
                if (key != QLatin1String("Key")) continue;
                const RegistryKey verb = ParseKeyPath(value);
                if (verb.kind == KeyKind::Verb && FilesFor(prefix, verb).serviceMenu != exceptMenu)
                    verbs.push_back(verb);
            }
        }
    }
    return verbs;
}

}  // namespace

std::optional<VerbRecord> LoadVerbRecord(const QString& prefix, const RegistryKey& verb)
{
    const QString path = FilesFor(prefix, verb).serviceMenu;
    if (!QFile::exists(path)) return std::nullopt;
    VerbRecord record;
    for (const DesktopFileGroup& group : ReadDesktopFile(path)) {
        if (group.name != kRecordGroup) continue;
        for (const auto& [key, value] : group.entries) {
            if (key == QLatin1String("Default"))
                record.caption = value;
            else if (key == QLatin1String("Icon"))
                record.icon = value;
            else if (key == QLatin1String("CommandKey"))
                record.hasCommandKey = value == QLatin1String("true");
            else if (key == QLatin1String("Command"))
                record.command = value;
            else if (key.startsWith(QLatin1String("Value-")))
                record.otherValues.emplace_back(key.mid(6), value);
            else if (key.startsWith(kCreatedKey))
                record.createdFolders << value;
        }
    }
    return record;
}

bool SaveVerbRecord(const QString& prefix, const RegistryKey& verb, VerbRecord record)
{
    const VerbFiles files = FilesFor(prefix, verb);
    const QString caption = record.caption.value_or(verb.verb);
    const QString icon = record.icon ? IconName(*record.icon) : QString();
    const bool complete = record.hasCommandKey && record.command && !SplitArguments(*record.command).isEmpty();
    const QString mimeList = verb.mimeType + QLatin1Char(';');

    QStringList folders{kServiceMenuFolder};
    if (complete) folders << kFileManagerFolder << kNemoFolder;
    if (!MakeFolders(prefix, folders, record)) return false;

    if (complete) {
        DesktopFileGroup fma{QStringLiteral("Desktop Entry"), {}};
        fma.Set(QStringLiteral("Type"), QStringLiteral("Action"));
        fma.Set(QStringLiteral("Name"), caption);
        if (!icon.isEmpty()) fma.Set(QStringLiteral("Icon"), icon);
        fma.Set(QStringLiteral("Profiles"), kActionId + QLatin1Char(';'));
        DesktopFileGroup profile{QStringLiteral("X-Action-Profile ") + kActionId, {}};
        profile.Set(QStringLiteral("MimeTypes"), mimeList);
        // Every file selected goes to one start of the program, which hands them to a window that
        // is open already: one list, one window, however many files are chosen.
        profile.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%F")));
        profile.Set(QStringLiteral("SelectionCount"), QStringLiteral(">0"));
        if (!WriteDesktopFile(files.fileManagerAction, {fma, profile}, false)) return false;

        DesktopFileGroup nemo{QStringLiteral("Nemo Action"), {}};
        nemo.Set(QStringLiteral("Active"), QStringLiteral("true"));
        nemo.Set(QStringLiteral("Name"), caption);
        nemo.Set(QStringLiteral("Comment"), caption);
        nemo.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%F")));
        // Older Nemo releases split the path at blanks unless told to quote it.
        nemo.Set(QStringLiteral("Quote"), QStringLiteral("double"));
        if (!icon.isEmpty()) nemo.Set(QStringLiteral("Icon-Name"), icon);
        nemo.Set(QStringLiteral("Selection"), QStringLiteral("notnone"));
        nemo.Set(QStringLiteral("Mimetypes"), mimeList);
        if (!WriteDesktopFile(files.nemoAction, {nemo}, false)) return false;
    } else if (!RemoveFileIfPresent(files.fileManagerAction) || !RemoveFileIfPresent(files.nemoAction)) {
        return false;
    }

    // KDE service menu: the record always, the menu action only with a command. Written last, so
    // that the record lists every folder made for the files above.
    DesktopFileGroup service{QStringLiteral("Desktop Entry"), {}};
    service.Set(QStringLiteral("Type"), QStringLiteral("Service"));
    service.Set(QStringLiteral("Name"), caption);
    service.Set(QStringLiteral("MimeType"), mimeList);
    service.Set(QStringLiteral("X-KDE-ServiceTypes"), QStringLiteral("KonqPopupMenu/Plugin"));
    std::vector<DesktopFileGroup> serviceGroups{service};
    if (complete) {
        serviceGroups[0].Set(QStringLiteral("Actions"), kActionId + QLatin1Char(';'));
        DesktopFileGroup action{QStringLiteral("Desktop Action ") + kActionId, {}};
        action.Set(QStringLiteral("Name"), caption);
        if (!icon.isEmpty()) action.Set(QStringLiteral("Icon"), icon);
        action.Set(QStringLiteral("Exec"), ExecLine(*record.command, QStringLiteral("%F")));
        serviceGroups.push_back(action);
    }
    serviceGroups.push_back(RecordGroup(verb, record));
    if (!WriteDesktopFile(files.serviceMenu, serviceGroups, true)) return false;

    return RemoveLegacyApplication(files.legacyApplication);
}

bool DeleteVerbFiles(const QString& prefix, const RegistryKey& verb)
{
    const std::optional<VerbRecord> record = LoadVerbRecord(prefix, verb);
    const VerbFiles files = FilesFor(prefix, verb);
    bool removed = true;
    for (const QString& file : {files.serviceMenu, files.fileManagerAction, files.nemoAction})
        removed = RemoveFileIfPresent(file) && removed;
    removed = RemoveLegacyApplication(files.legacyApplication) && removed;
    if (!record) return removed;

    // Inner folders first: a folder's path is longer than its parent's.
    QStringList created = record->createdFolders;
    std::sort(created.begin(), created.end(), [&prefix](const QString& a, const QString& b) {
        return QDir::cleanPath(prefix + QLatin1Char('/') + a).size() >
            QDir::cleanPath(prefix + QLatin1Char('/') + b).size();
    });
    QStringList kept;
    for (const QString& folder : created) {
        const QString path = QDir::cleanPath(prefix + QLatin1Char('/') + folder);
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink()) continue;
        if (!QDir().rmdir(path)) kept << folder;
    }
    if (kept.isEmpty()) return removed;
    // Still in use by another verb of ours: that verb removes them when it goes.
    for (const RegistryKey& other : OtherVerbs(prefix, verb)) {
        std::optional<VerbRecord> otherRecord = LoadVerbRecord(prefix, other);
        if (!otherRecord) continue;
        for (const QString& folder : kept)
            if (!otherRecord->createdFolders.contains(folder)) otherRecord->createdFolders << folder;
        SaveVerbRecord(prefix, other, *otherRecord);
        break;
    }
    return removed;
}

QStringList ExistingVerbFiles(const QString& prefix, const RegistryKey& verb)
{
    const VerbFiles files = FilesFor(prefix, verb);
    QStringList existing;
    for (const QString& file : {files.serviceMenu, files.fileManagerAction, files.nemoAction, files.legacyApplication})
        if (QFile::exists(file)) existing << file;
    return existing;
}
