#pragma once
// The details of PDF books, read with qpdf from the cross-reference table, the trailer and the
// catalog only: no page and no content stream is ever read.
//
// The XMP metadata packet (the catalog's /Metadata stream) is preferred over the document
// information dictionary: the tools that file and convert books keep it, with every author apart
// and calibre's series, while the dictionary holds one /Author string. The catalog's /Lang gives
// the language when the packet gives none.
//
// An encrypted PDF is opened with the empty user password, which is how most are locked (against
// printing or copying, not against reading); one that needs a real password fails with
// ReadFailure::NeedsPassword.

#include "formats/FormatDetails.h"

#include <QString>
#include <QStringList>

FormatDetails ReadPdfDetails(const QString& path);

namespace formats {

// The authors of an information dictionary's /Author string: several are separated by ";", by
// " & " or by " and ".
QStringList SplitPdfAuthors(const QString& author);

// A PDF date ("D:20190307120000+01'00'") as ISO 8601 as far as it goes ("2019-03-07"); empty when
// it is not one.
QString PdfDateToIso(const QString& date);

}  // namespace formats
