#include "formats/MobiDetails.h"

#include "formats/FormatFile.h"

#include <mobi.h>

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using formats::kMaxCoverSize;

struct MobiFree {
    void operator()(MOBIData* data) const { mobi_free(data); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr qint64 kPdbHeaderSize = 78;   // the database header, up to its record count
constexpr qint64 kRecordEntrySize = 8;  // each record's offset, attributes and id

quint32 BigEndian32(const QByteArray& bytes, qsizetype at)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

// What the database header says of the file before libmobi reads it: whether it is a Mobipocket
// database at all (its type and creator at offset 60), and whether the file still holds the start
// of every record it lists. libmobi takes a record list that points past the end for a damaged
// file like any other; a file that lost its end should say so.
std::optional<FormatDetails> CheckHeader(const QString& path, BookFormat format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FailedDetails(format, ReadFailure::Unreadable,
                             QStringLiteral("the file cannot be opened: ") + file.errorString());
    const qint64 size = file.size();
    const QByteArray header = file.read(kPdbHeaderSize);
    if (header.size() >= 68) {
        const QByteArray kind = header.mid(60, 8);
        if (kind != "BOOKMOBI" && kind != "TEXtREAd")
            return FailedDetails(format, ReadFailure::NotThisFormat, QStringLiteral("not a MOBI file"));
    }
    if (header.size() < kPdbHeaderSize)
        return FailedDetails(format, header.size() < 68 ? ReadFailure::NotThisFormat : ReadFailure::CutShort,
                             header.size() < 68 ? QStringLiteral("not a MOBI file")
                                                : QStringLiteral("the file is cut short"));
    if (size > formats::kMaxMobiFileSize)
        return FailedDetails(
            format, ReadFailure::TooLarge,
            QStringLiteral("the file is too large to read (over %1 MiB)").arg(formats::kMaxMobiFileSize >> 20));
    const qint64 count = (quint8(header[76]) << 8) | quint8(header[77]);
    const QByteArray list = file.read(count * kRecordEntrySize);
    if (count == 0)
        return FailedDetails(format, ReadFailure::Damaged, QStringLiteral("the MOBI file holds no records"));
    if (list.size() < count * kRecordEntrySize)
        return FailedDetails(format, ReadFailure::CutShort, QStringLiteral("the file is cut short"));
    // libmobi sizes each record as the distance to the next one's offset, in 32 bits: offsets out
    // of order make a record of nearly 4 GiB, which it then allocates. A real database lists its
    // records in order, after the list.
    quint32 previous = static_cast<quint32>(kPdbHeaderSize + count * kRecordEntrySize);
    for (qint64 i = 0; i < count; ++i) {
        const quint32 offset = BigEndian32(list, static_cast<qsizetype>(i * kRecordEntrySize));
        if (offset >= static_cast<quint64>(size))
            return FailedDetails(format, ReadFailure::CutShort, QStringLiteral("the file is cut short"));
        if (offset < previous)
            return FailedDetails(format, ReadFailure::Damaged,
                                 QStringLiteral("the MOBI file is damaged: its records are out of order"));
        previous = offset;
    }
    return std::nullopt;
}

QString ExthString(const MOBIData* mobi, const MOBIExthHeader* record)
{
    if (!record || !record->data || record->size == 0) return QString();
    // Decoded from the book's text encoding (CP1252 or UTF-8) to UTF-8 by libmobi.
    char* text = mobi_decode_exthstring(mobi, static_cast<const unsigned char*>(record->data), record->size);
    if (!text) return QString();
    const QString value = QString::fromUtf8(text).simplified();
    std::free(text);
    return value;
}

// The first value of the tag in the part.
QString First(const MOBIData* mobi, MOBIExthTag tag)
{
    return ExthString(mobi, mobi_get_exthrecord_by_tag(mobi, tag));
}

QStringList All(const MOBIData* mobi, MOBIExthTag tag)
{
    QStringList values;
    MOBIExthHeader* start = nullptr;
    while (MOBIExthHeader* record = mobi_next_exthrecord_by_tag(mobi, tag, &start)) {
        if (const QString value = ExthString(mobi, record); !value.isEmpty() && !values.contains(value))
            values << value;
        if (!start) break;
    }
    return values;
}

QString FullName(const MOBIData* mobi)
{
    if (!mobi->mh || !mobi->mh->full_name) return QString();
    char name[1024] = {};
    if (mobi_get_fullname(mobi, name, sizeof name - 1) != MOBI_SUCCESS) return QString();
    return QString::fromUtf8(name).simplified();
}

QString Locale(const MOBIData* mobi)
{
    if (!mobi->mh || !mobi->mh->locale) return QString();
    const char* locale = mobi_get_locale_string(*mobi->mh->locale);
    return locale ? QString::fromUtf8(locale) : QString();
}

QByteArray Cover(const MOBIData* mobi)
{
    const MOBIExthHeader* offset = mobi_get_exthrecord_by_tag(mobi, EXTH_COVEROFFSET);
    if (!offset || !offset->data || offset->size != 4) return QByteArray();
    const std::uint32_t index = mobi_decode_exthvalue(static_cast<const unsigned char*>(offset->data), offset->size);
    const std::size_t first = mobi_get_first_resource_record(mobi);
    if (index == MOBI_NOTSET || first == MOBI_NOTSET) return QByteArray();
    const MOBIPdbRecord* record = mobi_get_record_by_seqnumber(mobi, first + index);
    if (!record || !record->data || record->size == 0 || record->size > static_cast<std::size_t>(kMaxCoverSize))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(record->data), static_cast<qsizetype>(record->size));
}

// Fills what the part gives and the details lack.
void Fill(const MOBIData* mobi, BookDetails& details)
{
    auto fill = [](QString& field, const QString& value) {
        if (field.isEmpty()) field = value;
    };
    fill(details.title, First(mobi, EXTH_UPDATEDTITLE));
    if (details.creators.isEmpty()) details.creators = All(mobi, EXTH_AUTHOR);
    fill(details.language, First(mobi, EXTH_LANGUAGE));
    fill(details.publisher, First(mobi, EXTH_PUBLISHER));
    fill(details.isbn, First(mobi, EXTH_ISBN));
    fill(details.date, First(mobi, EXTH_PUBLISHINGDATE));
    fill(details.identifier, First(mobi, EXTH_ASIN));
    if (details.subjects.isEmpty()) details.subjects = All(mobi, EXTH_SUBJECT);
    if (details.cover.isEmpty()) details.cover = Cover(mobi);
}

}  // namespace

FormatDetails ReadMobiDetails(const QString& path, BookFormat format)
{
    if (std::optional<FormatDetails> failure = CheckHeader(path, format)) return *failure;
    try {
        std::unique_ptr<MOBIData, MobiFree> mobi(mobi_init());
        if (!mobi) return FailedDetails(format, ReadFailure::TooLarge, QStringLiteral("out of memory"));
        std::unique_ptr<std::FILE, FileClose> file(std::fopen(QFile::encodeName(path).constData(), "rbe"));
        if (!file) return FailedDetails(format, ReadFailure::Unreadable, QStringLiteral("the file cannot be opened"));
        switch (mobi_load_file(mobi.get(), file.get())) {
        case MOBI_SUCCESS: break;
        case MOBI_MALLOC_FAILED:
            return FailedDetails(format, ReadFailure::TooLarge, QStringLiteral("the file is too large to read"));
        case MOBI_FILE_UNSUPPORTED:
            return FailedDetails(format, ReadFailure::Unsupported,
                                 QStringLiteral("the MOBI file is of a kind that cannot be read"));
        default: return FailedDetails(format, ReadFailure::Damaged, QStringLiteral("the MOBI file is damaged"));
        }
        if (!mobi->rh)
            return FailedDetails(format, ReadFailure::Damaged,
                                 QStringLiteral("the MOBI file is damaged: its first record is missing"));
        // A plain PalmDOC text (type TEXtREAd) has no MOBI header, and its database name is its title;
        // a database of type BOOKMOBI without one has lost it.
        const bool palmDoc = mobi->ph && std::string_view(mobi->ph->type) == "TEXt";
        if (!mobi_exists_mobiheader(mobi.get()) && !palmDoc)
            return FailedDetails(format, ReadFailure::Damaged,
                                 QStringLiteral("the MOBI file is damaged: its MOBI header is missing"));

        FormatDetails result;
        result.format = format;
        BookDetails& details = result.details;
        // libmobi makes the KF8 part of a hybrid file the main one and links the other.
        Fill(mobi.get(), details);
        if (mobi->next) Fill(mobi->next, details);
        if (details.title.isEmpty()) details.title = FullName(mobi.get());
        if (details.title.isEmpty() && mobi->next) details.title = FullName(mobi->next);
        if (details.title.isEmpty() && palmDoc) details.title = QString::fromLatin1(mobi->ph->name).simplified();
        if (details.language.isEmpty()) details.language = Locale(mobi.get());
        details.ok = true;
        return result;
    } catch (const std::exception&) {
        return FailedDetails(format, ReadFailure::TooLarge, QStringLiteral("the file is too large to read"));
    }
}
