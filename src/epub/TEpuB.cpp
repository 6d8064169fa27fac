#include "epub/TEpuB.h"

#include "epub/EpubXml.h"

#include <zip.h>

#include <QFile>
#include <array>
#include <exception>

const QString TEpuB::ContainerPath = QStringLiteral("META-INF\\container.xml");

namespace {

// Closes the archive however the extraction ends.
struct ArchiveCloser {
    zip_t* archive;
    ~ArchiveCloser() { zip_discard(archive); }  // read-only: nothing to write back
};

struct EntryCloser {
    zip_file_t* file;
    ~EntryCloser() { zip_fclose(file); }
};

// Copies one entry into stream; false when it cannot be read whole or passes the cap.
bool CopyEntry(zip_t* archive, zip_uint64_t index, QBuffer& stream)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) < 0) return false;
    // The declared size is only a claim, checked again while reading; but a claim over the cap is
    // reason enough not to start.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(TEpuB::kMaxEntrySize)) return false;

    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;  // encrypted, unsupported method, damaged header...
    EntryCloser closer{file};
    std::array<char, 16384> chunk;
    std::int64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, chunk.data(), chunk.size());
        if (read < 0) return false;  // damaged data or a failed CRC check (libzip checks it at the end)
        if (read == 0) break;
        total += read;
        if (total > TEpuB::kMaxEntrySize) return false;
        if (stream.write(chunk.data(), read) != read) return false;
    }
    return true;
}

// Empties the shared document and lists when an Open ends, however it ends, so that nothing of
// one book can be read back through the shared state by the next.
struct SharedStateReset {
    ~SharedStateReset()
    {
        XmlDoc().Clear();
        SpineList().clear();
        ManifestList().clear();
        TocList().clear();
    }
};

}  // namespace

TEpuB::TEpuB(QObject* owner) : QObject(owner), m_buffer(&m_bufferData)
{
    m_buffer.open(QIODevice::ReadWrite);
}

TEpuB::~TEpuB() = default;

bool TEpuB::ExtractEntry(const QString& archivePath, const QString& entryPath, QBuffer& stream)
{
    try {
        int errorCode = 0;
        zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &errorCode);
        if (!archive) return false;
        ArchiveCloser closer{archive};
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            // Names that are flagged UTF-8 or read as UTF-8 are taken so; others are decoded as CP437.
            const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!stored) continue;
            QString name = QString::fromUtf8(stored);
            name.replace(QLatin1Char('/'), QLatin1Char('\\'));
            if (name != entryPath) continue;
            if (!CopyEntry(archive, static_cast<zip_uint64_t>(i), stream)) return false;
            stream.seek(0);
            return true;
        }
    } catch (const std::exception&) {
        // Out of memory and the like: the entry is as unreadable as a damaged one.
    }
    return false;
}

void TEpuB::EmptyBuffer()
{
    m_buffer.seek(0);
    m_bufferData.resize(0);
}

void TEpuB::Clear()
{
    m_loaded = false;
    m_fileName.clear();
    m_title.clear();
    m_creator.clear();
    m_publisher.clear();
    m_language.clear();
    m_subject.clear();
    m_date.clear();
    m_source.clear();
    m_description.clear();
    m_identifier.clear();
    m_series.clear();
    m_seriesIndex.clear();
    m_isbn.clear();
    m_subjects.clear();
    m_version.clear();
    m_coverPath.clear();
    m_opfPath.clear();
    m_opfDir.clear();
    m_manifest.clear();
    m_spine.clear();
    m_toc.clear();
    EmptyBuffer();
    m_lastPage = -1;
    m_currentPage = -1;
}

void TEpuB::Open(const QString& path)
{
    SharedStateReset reset;
    Clear();
    m_fileName = path;
    OpenSteps();
}

void TEpuB::OpenSteps()
{
    // Container: where the package document is.
    if (!ExtractEntry(m_fileName, ContainerPath, m_buffer))
        throw EpubError("The file has no readable container document (META-INF/container.xml)");
    LoadXmlDocument(m_buffer);
    m_opfPath = GetXMLValuex(QStringLiteral("rootfiles"), QStringLiteral("full-path"));
    m_opfPath.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // Package document. A missing or unreadable package leaves the buffer positioned at its end,
    // so an empty document loads and the missing spine fails the book below.
    EmptyBuffer();
    ExtractEntry(m_fileName, m_opfPath, m_buffer);
    LoadXmlDocument(m_buffer);

    ReadMetadata();

    SpineList().clear();
    GetXmlSpineList();
    m_spine = SpineList();

    ManifestList().clear();
    GetXmlManifestList01();
    m_manifest = ManifestList();

    // Table of contents from the NCX, named relative to the package's folder.
    const qsizetype lastSeparator = m_opfPath.lastIndexOf(QLatin1Char('\\'));
    m_opfDir = lastSeparator < 0 ? QString() : m_opfPath.left(lastSeparator);
    EmptyBuffer();
    const QString ncxPath = m_opfDir + QLatin1Char('\\') + GetNcxPath();
    ExtractEntry(m_fileName, ncxPath, m_buffer);
    LoadXmlDocument(m_buffer);

    TocList().clear();
    m_toc.clear();
    FillToc(FindRootChild(QStringLiteral("navMap")));
    m_toc = TocList();

    m_loaded = true;
    m_lastPage = static_cast<std::int32_t>(m_manifest.size()) - 1;
    m_currentPage = 0;
}

void TEpuB::ReadMetadata()
{
    try {
        const QString metadata = QStringLiteral("metadata");
        m_title = GetMetadataValue(metadata, QStringLiteral("title"));
        m_creator = GetMetadataValue(metadata, QStringLiteral("creator"));
        m_publisher = GetMetadataValue(metadata, QStringLiteral("publisher"));
        m_description = GetMetadataValue(metadata, QStringLiteral("description"));
        m_language = GetMetadataValue(metadata, QStringLiteral("language"));
        m_subject = GetMetadataValue(metadata, QStringLiteral("subject"));
        m_date = GetMetadataValue(metadata, QStringLiteral("date"));
        m_source = GetMetadataValue(metadata, QStringLiteral("source"));
        m_identifier = GetValueWithAttribute(metadata, QStringLiteral("identifier"), QStringLiteral("id"));
        if (m_identifier.isEmpty()) m_identifier = GetMetadataValue(metadata, QStringLiteral("identifier"));
        m_series = GetMetaContent(QStringLiteral("calibre:series"));
        m_seriesIndex = GetMetaContent(QStringLiteral("calibre:series_index"));
        m_isbn = GetIdentifierByScheme(QStringLiteral("ISBN"));
        GetSubjects(m_subjects);
        m_version = GetPackageVersion();
        const QString cover = GetCoverPath();
        if (!cover.isEmpty()) m_coverPath = cover;
    } catch (const std::exception& error) {
        ReportMetadataError(QString::fromUtf8(error.what()));
    }
}
