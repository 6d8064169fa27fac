#pragma once
// Recursive search of a folder tree for files whose name matches a mask. Each folder's files are
// reported as the file system lists them; its subfolders are searched afterwards, one after the
// other, each completely before the next.

#include <QString>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

class FolderSearch {
public:
    using FoundCallback = std::function<void(const QString& path)>;

    // Walks root and reports every matching file (full path) through found. The mask is a
    // wildcard pattern on the file name, letter case ignored; without one, every file of a book
    // format (IsBookPath) matches. Hidden files are found. A folder whose listing is refused
    // (access denied) counts as empty; any other listing error ends the search, and what was
    // reported stays reported. Symbolic links to folders are followed,
    // but no folder is searched twice, so link loops end.
    // Returns true when the whole tree was walked; false when the search ended early, and at
    // once (doing nothing) when a search of this object is already running - which happens when
    // found hands control to an event loop that asks for another search.
    bool Search(const QString& root, const FoundCallback& found, const QString& mask = {});

    bool Running() const { return m_running; }

    // A folder that later searches pass over with everything below it, as if it were not there;
    // known by its identity on disk, so every path that leads to it counts. A folder that does
    // not exist is not remembered.
    void SkipFolder(const QString& folder);

private:
    bool m_running = false;
    std::vector<std::pair<dev_t, ino_t>> m_skipped;
};

// What a path that stands for books names.
enum class BookPathKind {
    Folder,       // searched for books at any depth
    Book,         // an existing file (not a folder; a FIFO, say, too) with a book's name (IsBookPath)
    MissingBook,  // with a book's name, but nothing is there (a link that leads nowhere included)
    NotABook,     // anything else
};

BookPathKind KindOfBookPath(const QString& path);

// Reports through found the books path stands for: a folder's books in the order the search
// meets them, or a book's path itself, also a missing one, so that whoever files it
// reports it as unreadable. A folder is searched with search, so that a caller can ask it whether
// a search is running. Returns false when path is not a book nor a folder, or when the search of
// the folder ended early (what it found stays reported).
bool FindBooks(FolderSearch& search, const QString& path, const FolderSearch::FoundCallback& found);
