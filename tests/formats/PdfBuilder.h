#pragma once
// PDF files written with qpdf for the tests: an empty document with one blank page, an information
// dictionary, an XMP packet as the catalog's /Metadata stream, a /Lang, and encryption.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace pdftest {

enum class Lock {
    None,
    UserPassword,   // opens only with the password "secret"
    OwnerPassword,  // an owner password and an empty user password: opens for reading
};

struct PdfSpec {
    std::vector<std::pair<QString, QString>> info;  // key ("/Title") and value; written as text strings
    QByteArray xmp;                                 // the packet; empty: no /Metadata stream
    bool compressXmp = false;                       // the packet flate-compressed
    QString language;                               // the catalog's /Lang; empty: none
    Lock lock = Lock::None;
};

// Writes the document to path. Throws what qpdf throws.
void WritePdf(const QString& path, const PdfSpec& spec);

// An XMP packet with the Dublin Core title, creators (a Seq) and language, and, when series is
// given, calibre's series and index. Empty values are left out.
QByteArray XmpPacket(const QString& title, const QStringList& creators, const QString& language,
                     const QString& series = {}, const QString& seriesIndex = {});

}  // namespace pdftest
