#include "organize/fs/FolderSearch.h"

#include "organize/fs/NativePath.h"
#include "organize/model/TargetPath.h"
#include "settings/AppData.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

class Walker {
public:
    Walker(const FolderSearch::FoundCallback& found, const QString& mask,
           const std::vector<std::pair<dev_t, ino_t>>& skipped)
        : m_found(found),
          m_anyBook(mask.isEmpty()),
          m_mask(m_anyBook ? QRegularExpression() : QRegularExpression::fromWildcard(mask, Qt::CaseInsensitive)),
          m_seen(skipped.begin(), skipped.end())  // a skipped folder counts as searched already
    {}

    // folder ends in "/". False when a listing error ends the search.
    bool Walk(const QString& folder)
    {
        const QByteArray native = Native(folder);
        // Closed on every way out, also when the callback throws.
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(native.constData()), &::closedir);
        if (!listing) return errno == EACCES || errno == EPERM;  // refused: counts as empty
        DIR* dir = listing.get();

        // Guard against link loops: a folder already searched is not searched again.
        struct stat folderStat;
        if (::fstat(::dirfd(dir), &folderStat) == 0 && !m_seen.emplace(folderStat.st_dev, folderStat.st_ino).second)
            return true;

        std::vector<QString> subfolders;
        bool ok = true;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                ok = errno == 0;
                break;
            }
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            const QString leaf = FromNative(name);
            const QString path = folder + leaf;
            switch (Kind(dir, entry)) {
            case EntryKind::Folder: subfolders.push_back(path + QLatin1Char('/')); break;
            case EntryKind::File:
                if (Matches(leaf)) m_found(path);
                break;
            case EntryKind::Other: break;
            }
        }
        listing.reset();  // one open listing at a time, however deep the tree
        if (!ok) return false;
        for (const QString& subfolder : subfolders)
            if (!Walk(subfolder)) return false;
        return true;
    }

private:
    enum class EntryKind { File, Folder, Other };

    // The mask is matched against the name as text: the regular expression takes no lone
    // surrogates, so the bytes that are not UTF-8 count as unknown characters.
    bool Matches(QString name) const
    {
        if (m_anyBook) return IsBookPath(name);
        if (HasRawBytes(name))
            for (QChar& c : name)
                if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) c = QChar::ReplacementCharacter;
        return m_mask.match(name).hasMatch();
    }

    static EntryKind Kind(DIR* dir, const dirent* entry)
    {
        // A FIFO, a socket or a device that goes by a book's name is found like a file: its row
        // says that it is no book, rather than the search passing over it without a word.
        switch (entry->d_type) {
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK:
        case DT_UNKNOWN: break;
        default: return EntryKind::File;
        }
        // A link counts as what it points to; a dangling link as nothing.
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) return EntryKind::Other;
        return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
    }

    const FolderSearch::FoundCallback& m_found;
    bool m_anyBook;  // no mask: every book format's name matches
    QRegularExpression m_mask;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

}  // namespace

bool FolderSearch::Search(const QString& root, const FoundCallback& found, const QString& mask)
{
    if (m_running) return false;
    m_running = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_running};

    Walker walker(found, mask, m_skipped);
    return walker.Walk(PathWithDelimiter(root));
}

void FolderSearch::SkipFolder(const QString& folder)
{
    struct stat st;
    if (::stat(Native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        m_skipped.emplace_back(st.st_dev, st.st_ino);
}

BookPathKind KindOfBookPath(const QString& path)
{
    struct stat st;
    const bool exists = ::stat(Native(path).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return BookPathKind::Folder;
    if (!IsBookPath(path)) return BookPathKind::NotABook;
    return exists ? BookPathKind::Book : BookPathKind::MissingBook;
}

bool FindBooks(FolderSearch& search, const QString& path, const FolderSearch::FoundCallback& found)
{
    switch (KindOfBookPath(path)) {
    case BookPathKind::Folder:
        return search.Search(path, [&](const QString& file) {
            if (IsBookPath(file)) found(file);
        });
    case BookPathKind::Book:
    case BookPathKind::MissingBook: found(path); return true;
    case BookPathKind::NotABook: break;
    }
    return false;
}
