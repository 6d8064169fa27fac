/*
 * Runs a FolderSearch over folder and appends each found path that HasEpubExtension accepts.
 */
#include "BookPaths.h"

#include "organize/FolderSearch.h"
#include "organize/TargetPath.h"

bool AppendBooksIn(const QString& folder, QStringList& books)
{
    FolderSearch search;
    return search.Search(folder, [&](const QString& found) {
        if (HasEpubExtension(found)) books << found;
    });
}
