#include "organize/pass/TargetFolders.h"

#include "organize/fs/NativePath.h"
#include "organize/fs/TemporaryFiles.h"

#include <QHash>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

struct TargetFolders::Listing {
    enum class State { Listed, Missing, NotAFolder };
    State state = State::Missing;
    bool planned = false;                  // made by a dry run: not on disk
    bool unreadable = false;               // there, but its names cannot be read
    std::vector<QByteArray> temporaries;   // this program's temporary files met by the listing
    QHash<QString, Kind> exact;            // name -> kind
    QHash<QString, QString> folded;        // folded name -> the name that has it (the first one keeps it)
    QMultiHash<QString, QString> sharing;  // folded name -> the other names with it (rare)

    void Add(const QString& name, Kind kind)
    {
        const auto known = exact.find(name);
        if (known != exact.end()) {
            known.value() = kind;
            return;
        }
        exact.insert(name, kind);
        const QString key = FoldedName(name);
        const auto owner = folded.constFind(key);
        if (owner == folded.cend())
            folded.insert(key, name);
        else
            sharing.insert(key, name);
    }

    void Remove(const QString& name)
    {
        if (exact.remove(name) == 0) return;
        const QString key = FoldedName(name);
        const auto owner = folded.find(key);
        if (owner == folded.end()) return;
        if (owner.value() != name) {
            sharing.remove(key, name);
            return;
        }
        // Another name of the same key, if any, takes it over. Looked up by key, not by walking
        // the folder: a pass that moves books out of a folder it also files into removes a name
        // per book.
        const auto next = sharing.find(key);
        if (next == sharing.end()) {
            folded.erase(owner);
            return;
        }
        owner.value() = next.value();
        sharing.erase(next);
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

// The key of a folder path: adjacent "/" collapsed, one "/" at the end.
QString FolderKey(const QString& folder)
{
    QString key = folder;
    if (!key.endsWith(QLatin1Char('/'))) key += QLatin1Char('/');
    while (key.contains(QLatin1String("//"))) key.replace(QLatin1String("//"), QLatin1String("/"));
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
    const QString key = FolderKey(folder);
    auto& slot = m_listings[key];
    if (slot) return *slot;
    slot = std::make_unique<Listing>();
    Listing& listing = *slot;
    const QByteArray native = Native(key);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        switch (errno) {
        case ENOENT:
        case ENAMETOOLONG:  // creating it will fail and tell
            listing.state = Listing::State::Missing;
            break;
        case EACCES:
        case EPERM:
            listing.state = Listing::State::Listed;
            listing.unreadable = true;
            break;
        default: listing.state = Listing::State::NotAFolder; break;
        }
        return listing;
    }
    listing.state = Listing::State::Listed;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const QByteArray name(entry->d_name);
        if (IsTemporaryName(entry->d_name)) listing.temporaries.push_back(name);
        const QString text = FromNative(name);
        // A name that is not valid UTF-8 loses bytes as text; no name of a book can equal it,
        // and the exact name still guards the publish against it.
        if (Native(text) != name) continue;
        listing.Add(text, KindOf(::dirfd(dir), entry));
    }
    ::closedir(dir);
    return listing;
}

TargetFolders::Entry TargetFolders::Find(const QString& folder, const QString& name)
{
    Listing& listing = ListingOf(folder);
    if (listing.state != Listing::State::Listed) return {};
    if (const auto exact = listing.exact.constFind(name); exact != listing.exact.cend()) return {exact.value(), name};
    if (listing.unreadable) {
        // What the listing cannot say, the file system can, for the exact name.
        struct stat st;
        const QByteArray path = Native(FolderKey(folder) + name);
        if (::lstat(path.constData(), &st) != 0) return {};
        if (S_ISDIR(st.st_mode)) return {Kind::Folder, name};
        if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return {Kind::LinkToFolder, name};
        return {Kind::File, name};
    }
    const auto folded = listing.folded.constFind(FoldedName(name));
    if (folded == listing.folded.cend()) return {};
    return {listing.exact.value(folded.value()), folded.value()};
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
    case Listing::State::Listed: break;
    case Listing::State::NotAFolder: placement.why = Fault{Msg::FaultNotAFolder, current, 0}; return placement;
    case Listing::State::Missing: {
        QStringList chain{current};
        QString up = current;
        for (;;) {
            up = ParentOf(up);
            const Listing::State state = ListingOf(up).state;
            if (state == Listing::State::Listed) break;
            if (state == Listing::State::NotAFolder || up == QLatin1String("/")) {
                placement.why = Fault{Msg::FaultNotAFolder, up, 0};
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
            case Kind::LinkToFolder: name = found.name; break;
            case Kind::File:
                placement.why = Fault{Msg::FaultFileWhereFolderNeeded, current + found.name, 0};
                return placement;
            case Kind::Nothing: exists = false; break;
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
    QString key = FolderKey(folder);
    key.chop(1);
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return;
    Listing& parent = ListingOf(key.left(slash + 1));
    if (parent.state == Listing::State::Listed) parent.Add(key.mid(slash + 1), Kind::Folder);
}

std::vector<QByteArray> TargetFolders::TakeTemporaries(const QString& folder)
{
    const auto listing = m_listings.find(FolderKey(folder));
    if (listing == m_listings.end()) return {};
    return std::exchange(listing->second->temporaries, {});
}

void TargetFolders::AddedFile(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    Listing& parent = ListingOf(path.left(slash + 1));
    if (parent.state == Listing::State::Listed) parent.Add(path.mid(slash + 1), Kind::File);
}

void TargetFolders::Removed(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only a folder the pass has read needs to forget the name.
    const auto listing = m_listings.find(FolderKey(path.left(slash + 1)));
    if (listing == m_listings.end()) return;
    listing->second->Remove(path.mid(slash + 1));
}
