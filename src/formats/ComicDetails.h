#pragma once
// The details of comic book archives: a CBZ is a ZIP archive of page images, a CBR the same in a
// RAR archive. What a comic says of itself is in its ComicInfo.xml (Title, Series, Number, Writer,
// LanguageISO, Publisher, Year/Month/Day); the cover is its first page, the first image in name
// order.

#include "formats/FormatDetails.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

FormatDetails ReadCbzDetails(const QString& path);
FormatDetails ReadCbrDetails(const QString& path);

namespace formats {

// Fills details from a ComicInfo.xml document; false, with the reason in details.error, when it
// is not well-formed or is beyond the limits. A comic without one is still a comic: the caller
// files it under its file name.
bool ReadComicInfo(const QByteArray& document, BookDetails& details);

// Whether an archive entry's name is one of the comic's page images (not a hidden file, nor one of
// the resource forks some archivers of one system add).
bool IsPageImage(const QString& name);
// The first of the names in name order, numbers compared as numbers ("page2" before "page10");
// names is not empty.
qsizetype FirstInNameOrder(const QStringList& names);

}  // namespace formats
