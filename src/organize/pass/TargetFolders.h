#pragma once
// What one organize pass knows of the folders it files books into. Each folder's names are read
// once per pass and then kept up to date as the pass creates folders and files, or, in a dry run,
// as it would create them. A name matches an existing entry when the two are equal byte for byte,
// or else equal after Unicode NFC normalization and case folding: one author then gets one
// folder, however the books spell the name, as on a file system that ignores letter case.

#include "base/Messages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <memory>
#include <vector>

class TargetFolders {
public:
    TargetFolders();
    ~TargetFolders();
    TargetFolders(const TargetFolders&) = delete;
    TargetFolders& operator=(const TargetFolders&) = delete;

    enum class Kind {
        Nothing,  // no such entry
        File,     // anything that is not a folder, links included
        Folder,
        LinkToFolder,  // a link that leads to a folder: usable as a folder level, but a name taken
    };

    struct Entry {
        Kind kind = Kind::Nothing;
        QString name;  // as it stands on disk (or as the dry run would create it)
    };

    // Where a book goes, resolved against what is on disk.
    struct Placement {
        bool usable = false;      // false: a level cannot be made (a file is in the way, ...)
        Fault why;                // when not usable
        QString folder;           // the target folder, ending in "/", with existing spellings
        QString relativeFolder;   // the relative folder with existing spellings ("//" kept)
        QString targetName;       // the name as the book gives it
        QStringList missing;      // folders to create, outermost first, each ending in "/"
        Entry atTarget;           // what already has the target name (matched as above)
        QString nearestExisting;  // the deepest folder of the target folder's path that is on disk
    };

    // Resolves outputDir (ending in "/") + relativeFolder + targetName. Folder levels are matched
    // below outputDir only; the output folder itself and the folders above it are taken as named.
    Placement Place(const QString& outputDir, const QString& relativeFolder, const QString& targetName);

    // Looks name up in folder (a path ending in "/").
    Entry Find(const QString& folder, const QString& name);

    // The pass made (or, dry, would make) these entries, or removed one.
    // folder ends in "/"; planned: a dry run's folder, which is not on disk.
    void AddedFolder(const QString& folder, bool planned = false);
    void AddedFile(const QString& path);
    void Removed(const QString& path);

    // This program's temporary files that the listing of folder met (TemporaryFiles.h), once:
    // the caller clears those that no process holds before it writes into the folder.
    std::vector<QByteArray> TakeTemporaries(const QString& folder);

    // The key that two names share when they count as one.
    static QString FoldedName(const QString& name);

private:
    struct Listing;
    Listing& ListingOf(const QString& folder);

    std::unordered_map<QString, std::unique_ptr<Listing>> m_listings;  // by folder path, "/" at the end
};
