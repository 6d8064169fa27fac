/*
 * Reads from one EPUB, in a single open, the metadata fields the details pane shows and the first
 * cover image that can be extracted. The reader's reports are gathered by a MetadataErrorCapture
 * instead of being shown. Any std::exception leaves ok false with its text in error, and fields
 * read before the throw stay filled.
 */
#include "epub/BookDetails.h"

#include "epub/EntryPath.h"
#include "epub/MetadataErrorHook.h"
#include "epub/TEpuB.h"

#include <QBuffer>

#include <exception>

BookDetails ReadBookDetails(const QString& path)
{
    BookDetails details;
    MetadataErrorCapture capture;  // a pane that looks at a book does not interrupt with boxes
    try {
        TEpuB book(nullptr);
        book.Open(path);
        details.title = book.Title();
        details.creators = book.Creators();
        details.language = book.Language();
        details.series = book.Series();
        details.seriesIndex = book.SeriesIndex();
        details.publisher = book.Publisher();
        details.date = book.Date();
        details.identifier = book.Identifier();
        details.isbn = book.Isbn();
        details.subjects = book.Subjects();
        // The EPUB 2 cover first, then the image an EPUB 3 manifest marks as the cover.
        for (const QString& href : {book.CoverPath(), book.CoverImagePath()}) {
            const std::optional<QString> cover = ResolveEntryPath(book.OpfDir(), href);
            QBuffer image;
            if (cover && image.open(QIODevice::ReadWrite) && TEpuB::ExtractEntry(path, *cover, image)) {
                details.cover = image.data();
                break;
            }
        }
        details.ok = true;
    } catch (const std::exception& error) {
        details.error = QString::fromUtf8(error.what());
    }
    capture.Take();
    return details;
}
