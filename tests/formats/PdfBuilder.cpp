/*
 * Builds PDF test files with qpdf, and XMP packets as UTF-8 text. WritePdf starts from an empty
 * document with one blank page and adds only what the PdfSpec asks for: an indirect information
 * dictionary in the trailer, a /Metadata stream on the catalog (flate-compressed through Deflate
 * when asked) and a /Lang. Encryption is set on the writer just before it writes.
 */
#include "PdfBuilder.h"

#include "EpubBuilder.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <zlib.h>

namespace pdftest {

namespace {

// Yields a zlib stream, header and checksum included, which is the form a /FlateDecode filter
// expects.
QByteArray Deflate(const QByteArray& data)
{
    // compressBound is the largest output possible. compress then overwrites size with the length
    // it used, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

}  // namespace

void WritePdf(const QString& path, const PdfSpec& spec)
{
    QPDF pdf;
    pdf.emptyPDF();
    // With no /Contents the page is blank. Passing false makes addPage append the page rather than
    // put it first.
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 300] /Resources << >> >>"));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    if (!spec.info.empty()) {
        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        for (const auto& [key, value] : spec.info)
            info.replaceKey(key.toStdString(), QPDFObjectHandle::newUnicodeString(value.toStdString()));
        pdf.getTrailer().replaceKey("/Info", info);
    }
    QPDFObjectHandle root = pdf.getRoot();
    if (!spec.xmp.isEmpty()) {
        const QByteArray data = spec.compressXmp ? Deflate(spec.xmp) : spec.xmp;
        QPDFObjectHandle stream = pdf.newStream(data.toStdString());
        stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        // Only the compressed packet gets a /Filter, so a reader inflates it. Otherwise the
        // stream's bytes are the packet itself.
        if (spec.compressXmp) stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        root.replaceKey("/Metadata", stream);
    }
    if (!spec.language.isEmpty())
        root.replaceKey("/Lang", QPDFObjectHandle::newUnicodeString(spec.language.toStdString()));

    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    // Written as it is built: the test decides what is compressed.
    writer.setStreamDataMode(qpdf_s_preserve);
    // Both locks use R6 (AES-256) and, by the last argument, encrypt the XMP stream as well as the
    // strings. UserPassword allows everything but opens only with "secret". OwnerPassword has an
    // empty user password and allows only accessibility, with no printing.
    switch (spec.lock) {
    case Lock::None: break;
    case Lock::UserPassword:
        writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
        break;
    case Lock::OwnerPassword:
        writer.setR6EncryptionParameters("", "owner", true, false, false, false, false, false, qpdf_r3p_none, true);
        break;
    }
    writer.write();
}

QByteArray XmpPacket(const QString& title, const QStringList& creators, const QString& language, const QString& series,
                     const QString& seriesIndex)
{
    using fixtures::XmlEscape;
    QString dc;
    if (!title.isEmpty())
        dc += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>")
                  .arg(XmlEscape(title));
    if (!creators.isEmpty()) {
        dc += QStringLiteral("<dc:creator><rdf:Seq>");
        for (const QString& creator : creators) dc += QStringLiteral("<rdf:li>%1</rdf:li>").arg(XmlEscape(creator));
        dc += QStringLiteral("</rdf:Seq></dc:creator>");
    }
    if (!language.isEmpty())
        dc += QStringLiteral("<dc:language><rdf:Bag><rdf:li>%1</rdf:li></rdf:Bag></dc:language>")
                  .arg(XmlEscape(language));
    QString calibre;
    if (!series.isEmpty()) {
        calibre = QStringLiteral(
                      "<rdf:Description rdf:about=\"\" xmlns:calibre=\"http://calibre-ebook.com/xmp-namespace\" "
                      "xmlns:calibreSI=\"http://calibre-ebook.com/xmp-namespace-series-index\">"
                      "<calibre:series rdf:parseType=\"Resource\"><rdf:value>%1</rdf:value>"
                      "<calibreSI:series_index>%2</calibreSI:series_index></calibre:series></rdf:Description>")
                      .arg(XmlEscape(series), XmlEscape(seriesIndex));
    }
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the Dublin Core
    // text is never taken for a marker. With every value empty the packet still comes out, with an
    // empty Description.
    return QStringLiteral(
               "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">%1</rdf:Description>%2"
               "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>")
        .arg(dc, calibre)
        .toUtf8();
}

}  // namespace pdftest
