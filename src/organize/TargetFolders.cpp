#include "organize/TargetFolders.h"

#include "organize/NativePath.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TargetFolders::Listing {
    enum class State { Listed, Missing, NotAFolder };
    State state = State::Missing;
    bool planned = false;  // made by a dry run: not on disk
    std::map<QByteArray, Kind> exact;      // native name -> kind
    std::map<QString, QByteArray> folded;  // folded name -> the native name that has it

    void Add(const QByteArray& name, Kind kind)
    {
        exact[name] = kind;
        const QString decoded = FromNative(name);
        // A name that is not valid UTF-8 matches itself only: its decoded form has lost bytes.
        if (Native(decoded) != name) return;
        folded.emplace(FoldedName(decoded), name);  // the first one keeps the key
    }

    void Remove(const QByteArray& name)
    {
        if (exact.erase(name) == 0) return;
        const QString key = FoldedName(FromNative(name));
        const auto entry = folded.find(key);
        if (entry == folded.end() || entry->second != name) return;
        folded.erase(entry);
        // Another name of the same key, if any, takes it over.
        for (const auto& [other, kind] : exact)
            if (FoldedName(FromNative(other)) == key && Native(FromNative(other)) == other) {
                folded.emplace(key, other);
                break;
            }
    }
};

namespace {

// The kind of an entry of an open folder, without following a link for the entry itself.
TargetFolders::Kind KindOf(int folderFd, const dirent* entry)
{
    using Kind = TargetFolders::Kind;
    switch (entry->d_type) {
    case DT_DIR: return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return Kind::File;
    }
    struct stat st;
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (!S_ISLNK(st.st_mode)) return Kind::File;
    return ::fstatat(folderFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode) ? Kind::LinkToFolder : Kind::File;
}

// "/a/b/" -> "/a/"; "/" stays "/".
QString ParentOf(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2);
    return slash < 0 ? QStringLiteral("/") : folder.left(slash + 1);
}

// The key of a folder path: native, adjacent "/" collapsed, one "/" at the end.
QByteArray FolderKey(const QString& folder)
{
    QByteArray key = Native(folder);
    if (!key.endsWith('/')) key += '/';
    while (key.contains("//")) key.replace("//", "/");
    return key;
}

}  // namespace

TargetFolders::TargetFolders() = default;
TargetFolders::~TargetFolders() = default;

QString TargetFolders::FoldedName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

TargetFolders::Listing& TargetFolders::ListingOf(const QString& folder)
{
    const QByteArray key = FolderKey(folder);
    auto& slot = m_listings[key];
    if (slot) return *slot;
    slot = std::make_unique<Listing>();
    Listing& listing = *slot;
    DIR* dir = ::opendir(key.constData());
    if (!dir) {
        switch (errno) {
        case ENOENT:
        case ENAMETOOLONG:  // creating it will fail and tell
            listing.state = Listing::State::Missing;
            break;
        case EACCES:
        case EPERM:
            // There, but its names cannot be read: only the exact names can be tested.
            listing.state = Listing::State::Listed;
            break;
        default:
            listing.state = Listing::State::NotAFolder;
            break;
        }
        return listing;
    }
    listing.state = Listing::State::Listed;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        listing.Add(QByteArray(entry->d_name), KindOf(::dirfd(dir), entry));
    }
    ::closedir(dir);
    return listing;
}

TargetFolders::Entry TargetFolders::Find(const QString& folder, const QString& name)
{
    Listing& listing = ListingOf(folder);
    if (listing.state != Listing::State::Listed) return {};
    const QByteArray native = Native(name);
    if (const auto exact = listing.exact.find(native); exact != listing.exact.end()) return {exact->second, name};
    if (listing.exact.empty() && !listing.planned) {
        // Read-protected or new: what the listing cannot say, the file system can.
        struct stat st;
        const QByteArray path = FolderKey(folder) + native;
        if (::lstat(path.constData(), &st) != 0) return {};
        if (S_ISDIR(st.st_mode)) return {Kind::Folder, name};
        if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return {Kind::LinkToFolder, name};
        return {Kind::File, name};
    }
    const auto folded = listing.folded.find(FoldedName(name));
    if (folded == listing.folded.end()) return {};
    return {listing.exact.at(folded->second), FromNative(folded->second)};
}

TargetFolders::Placement TargetFolders::Place(const QString& outputDir, const QString& relativeFolder,
                                              const QString& targetName)
{
    Placement placement;
    placement.targetName = targetName;

    // The output folder, and the folders above it when it is missing, are taken as named. A
    // folder that only a dry run made is there for the names, but not on disk.
    QString current = outputDir;
    bool exists = true;
    switch (ListingOf(current).state) {
    case Listing::State::Listed:
        break;
    case Listing::State::NotAFolder:
        placement.why = QStringLiteral("not a folder: ") + current;
        return placement;
    case Listing::State::Missing: {
        QStringList chain{current};
        QString up = current;
        for (;;) {
            up = ParentOf(up);
            const Listing::State state = ListingOf(up).state;
            if (state == Listing::State::Listed) break;
            if (state == Listing::State::NotAFolder || up == QLatin1String("/")) {
                placement.why = QStringLiteral("not a folder: ") + up;
                return placement;
            }
            chain.prepend(up);
        }
        placement.missing = chain;
        exists = false;
        break;
    }
    }

    // The levels below it: an existing folder that counts as the same name is used as it is spelt.
    const QStringList levels = relativeFolder.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        const QString& level = levels.at(i);
        if (level.isEmpty()) {
            placement.relativeFolder += QLatin1Char('/');  // the file system reads "//" as "/"
            continue;
        }
        QString name = level;
        if (exists) {
            const Entry found = Find(current, level);
            switch (found.kind) {
            case Kind::Folder:
            case Kind::LinkToFolder:
                name = found.name;
                break;
            case Kind::File:
                placement.why = QStringLiteral("a file stands where a folder is needed: ") + current + found.name;
                return placement;
            case Kind::Nothing:
                exists = false;
                break;
            }
        }
        placement.relativeFolder += name + QLatin1Char('/');
        current += name + QLatin1Char('/');
        if (!exists) placement.missing << current;
    }
    placement.folder = current;
    if (exists) placement.atTarget = Find(current, targetName);

    // The deepest folder on the way that is on disk: the one whose limits and rights count.
    QString onDisk = placement.missing.isEmpty() ? current : ParentOf(placement.missing.first());
    while (onDisk != QLatin1String("/") && ListingOf(onDisk).planned) onDisk = ParentOf(onDisk);
    placement.nearestExisting = onDisk;
    placement.usable = true;
    return placement;
}

void TargetFolders::AddedFolder(const QString& folder, bool planned)
{
    Listing& own = ListingOf(folder);
    if (own.state != Listing::State::Listed) {
        own = Listing();
        own.state = Listing::State::Listed;
        own.planned = planned;
    }
    QByteArray key = FolderKey(folder);
    key.chop(1);
    const qsizetype slash = key.lastIndexOf('/');
    if (slash < 0) return;
    Listing& parent = ListingOf(FromNative(key.left(slash + 1)));
    if (parent.state == Listing::State::Listed) parent.Add(key.mid(slash + 1), Kind::Folder);
}

void TargetFolders::AddedFile(const QString& path)
{
    const QByteArray native = FolderKey(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    Listing& parent = ListingOf(FromNative(native));
    if (parent.state == Listing::State::Listed) parent.Add(Native(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)), Kind::File);
}

void TargetFolders::Removed(const QString& path)
{
    const QByteArray key = FolderKey(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    // Only a folder the pass has read needs to forget the name.
    const auto listing = m_listings.find(key);
    if (listing == m_listings.end()) return;
    listing->second->Remove(Native(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
}
