#include "formats/PdfDetails.h"

#include "formats/FormatFile.h"
#include "formats/XmpPacket.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>

namespace formats {

namespace {

// qpdf rebuilds a damaged cross-reference table by reading the whole file. That is what lets it
// open the many PDFs with slightly wrong offsets, but on a large file it is a long read for a few
// strings: larger files must have a table that reads as it is.
constexpr std::int64_t kMaxRecoveredFileSize = 256ll * 1024 * 1024;
// The XMP packet, decoded; real ones are a few KiB with padding.
constexpr std::size_t kMaxPacketSize = 4u << 20;

// qpdf gives every document its process-wide default logger, made the first time one asks for it.
// Made here, as the program starts and before any reader thread runs, it is never made by two
// threads at once.
const std::shared_ptr<QPDFLogger> kDefaultLogger = QPDFLogger::defaultLogger();

// Collects a stream's decoded bytes up to a cap, so that a compressed packet cannot inflate into
// more than the cap: past it the pipeline raises and the packet is left out.
class CappedBuffer final : public Pipeline {
public:
    CappedBuffer() : Pipeline("varnok-capped", nullptr) {}
    void write(unsigned char const* data, size_t length) override
    {
        if (m_bytes.size() + length > kMaxPacketSize) throw std::length_error("the XMP packet is too large");
        m_bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
    void finish() override {}
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Where a file that is not cut short ends: "%%EOF" within its last KiB (writers add a line end or
// a few bytes of padding after it).
bool EndsLikePdf(QFile& file)
{
    const qint64 size = file.size();
    const qint64 tail = std::min<qint64>(size, 1024);
    if (!file.seek(size - tail)) return false;
    return file.read(tail).contains("%%EOF");
}

// Readers accept the header anywhere in the first KiB, after junk some tools write before it.
bool StartsLikePdf(QFile& file)
{
    if (!file.seek(0)) return false;
    return file.read(1024).contains("%PDF-");
}

QString StringValue(QPDFObjectHandle dictionary, const char* key)
{
    if (!dictionary.isDictionary()) return QString();
    QPDFObjectHandle value = dictionary.getKey(key);
    if (!value.isString()) return QString();
    // PDFDocEncoding or UTF-16 with a byte-order mark, decoded by qpdf.
    const std::string text = value.getUTF8Value();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).simplified();
}

std::optional<XmpValues> ReadMetadataStream(QPDF& pdf)
{
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream()) return std::nullopt;
    CappedBuffer packet;
    try {
        if (!metadata.pipeStreamData(&packet, 0, qpdf_dl_generalized, true)) return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return ReadXmpPacket(packet.Bytes());
}

void Fill(QPDF& pdf, BookDetails& details)
{
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    details.title = StringValue(info, "/Title");
    details.creators = SplitPdfAuthors(StringValue(info, "/Author"));
    details.date = PdfDateToIso(StringValue(info, "/CreationDate"));
    for (const QString& keyword :
         StringValue(info, "/Keywords").split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (const QString subject = keyword.simplified(); !subject.isEmpty()) details.subjects << subject;
    details.language = StringValue(pdf.getRoot(), "/Lang");

    // Each value the packet gives replaces the dictionary's.
    const std::optional<XmpValues> xmp = ReadMetadataStream(pdf);
    if (!xmp) return;
    if (!xmp->title.isEmpty()) details.title = xmp->title;
    if (!xmp->creators.isEmpty()) details.creators = xmp->creators;
    if (!xmp->language.isEmpty()) details.language = xmp->language;
    if (!xmp->series.isEmpty()) {
        details.series = xmp->series;
        details.seriesIndex = xmp->seriesIndex;
    }
    if (!xmp->publisher.isEmpty()) details.publisher = xmp->publisher;
    if (!xmp->date.isEmpty()) details.date = xmp->date;
    if (!xmp->identifier.isEmpty()) details.identifier = xmp->identifier;
    if (xmp->identifier.startsWith(QLatin1String("urn:isbn:"), Qt::CaseInsensitive))
        details.isbn = xmp->identifier.mid(9);
    if (!xmp->subjects.isEmpty()) details.subjects = xmp->subjects;
}

// One attempt with qpdf; the exception qpdf raises passes on.
void Read(const QString& path, bool recover, BookDetails& details)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(recover);
    const QByteArray file = QFile::encodeName(path);  // qpdf may hold on to the name it is given
    pdf.processFile(file.constData(), "");
    Fill(pdf, details);
}

}  // namespace

QStringList SplitPdfAuthors(const QString& author)
{
    static const QRegularExpression separators(QStringLiteral(";| & | and "));
    QStringList authors;
    for (const QString& part : author.split(separators, Qt::SkipEmptyParts))
        if (const QString name = part.simplified(); !name.isEmpty()) authors << name;
    return authors;
}

QString PdfDateToIso(const QString& date)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:D:)?(\\d{4})(\\d{2})?(\\d{2})?"));
    const QRegularExpressionMatch match = pattern.match(date);
    if (!match.hasMatch()) return QString();
    QString iso = match.captured(1);
    if (match.hasCaptured(2)) {
        iso += QLatin1Char('-') + match.captured(2);
        if (match.hasCaptured(3)) iso += QLatin1Char('-') + match.captured(3);
    }
    return iso;
}

}  // namespace formats

FormatDetails ReadPdfDetails(const QString& path)
{
    using namespace formats;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FailedDetails(BookFormat::Pdf, ReadFailure::Unreadable,
                             QStringLiteral("the file cannot be opened: ") + file.errorString());
    if (!StartsLikePdf(file))
        return FailedDetails(BookFormat::Pdf, ReadFailure::NotThisFormat, QStringLiteral("not a PDF file"));
    const bool complete = EndsLikePdf(file);
    const qint64 size = file.size();
    file.close();

    FormatDetails result;
    result.format = BookFormat::Pdf;
    // First as the file says it is; a table that does not read is rebuilt, unless the file lost its
    // end (nothing to rebuild it from) or is too large to read whole.
    for (const bool recover : {false, true}) {
        try {
            result.details = BookDetails();
            Read(path, recover, result.details);
            result.details.ok = true;
            return result;
        } catch (const QPDFExc& error) {
            if (error.getErrorCode() == qpdf_e_password)
                return FailedDetails(BookFormat::Pdf, ReadFailure::NeedsPassword,
                                     QStringLiteral("the PDF needs a password"));
            if (recover || error.getErrorCode() != qpdf_e_damaged_pdf) {
                return FailedDetails(BookFormat::Pdf, ReadFailure::Damaged,
                                     QStringLiteral("the PDF cannot be read: ") +
                                         QString::fromStdString(error.getMessageDetail()));
            }
            if (!complete)
                return FailedDetails(BookFormat::Pdf, ReadFailure::CutShort, QStringLiteral("the file is cut short"));
            if (size > kMaxRecoveredFileSize)
                return FailedDetails(
                    BookFormat::Pdf, ReadFailure::Damaged,
                    QStringLiteral(
                        "the PDF's cross-reference table is damaged, and the file is too large to rebuild it"));
        } catch (const std::bad_alloc&) {
            return FailedDetails(BookFormat::Pdf, ReadFailure::TooLarge,
                                 QStringLiteral("the PDF is too large to read"));
        } catch (const std::exception& error) {
            return FailedDetails(BookFormat::Pdf, ReadFailure::Damaged,
                                 QStringLiteral("the PDF cannot be read: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            return FailedDetails(BookFormat::Pdf, ReadFailure::Damaged, QStringLiteral("the PDF cannot be read"));
        }
    }
    return FailedDetails(BookFormat::Pdf, ReadFailure::Damaged, QStringLiteral("the PDF cannot be read"));
}
