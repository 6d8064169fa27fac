#pragma once
// The details of FictionBook 2 books: a plain .fb2 XML file, or one zipped alone (.fb2.zip).
// Everything comes from description/title-info and publish-info; the cover is the binary the
// title-info's coverpage names.

#include "formats/FormatDetails.h"

#include <QByteArray>
#include <QString>

FormatDetails ReadFb2Details(const QString& path);
FormatDetails ReadFb2ZipDetails(const QString& path);

// The details of an FB2 document already in memory (at most formats::kMaxReadSize bytes), reported
// as the format given (Fb2 or Fb2Zip).
FormatDetails ReadFb2Document(const QByteArray& document, BookFormat format);
