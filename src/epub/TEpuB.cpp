#include "epub/TEpuB.h"

#include "epub/EntryPath.h"
#include "epub/Epub3Nav.h"
#include "epub/EpubXml.h"
#include "epub/PrimaryMetadata.h"
#include "epub/ZipQuickRead.h"

#include <zip.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

const QString TEpuB::ContainerPath = QStringLiteral("META-INF\\container.xml");

namespace {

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

    // Room for the claimed size up front, so a large entry is not copied again and again as it grows.
    if (stat.valid & ZIP_STAT_SIZE)
        stream.buffer().reserve(static_cast<qsizetype>(stream.pos() + static_cast<qint64>(stat.size)));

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

// Whether an entry's stored name, decoded as UTF-8 and with every "/" taken as "\\", is the entry
// path wanted (in UTF-8).
bool NameMatches(const char* stored, const QByteArray& wanted)
{
    const std::size_t length = std::strlen(stored);
    const bool ascii = std::all_of(stored, stored + length,
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        if (static_cast<qsizetype>(length) != wanted.size()) return false;
        for (std::size_t i = 0; i < length; ++i)
            if ((stored[i] == '/' ? '\\' : stored[i]) != wanted[static_cast<qsizetype>(i)]) return false;
        return true;
    }
    // Compared as the name decodes: bytes that are not UTF-8 become replacement characters.
    QByteArray name = QString::fromUtf8(stored, static_cast<qsizetype>(length)).toUtf8();
    name.replace('/', '\\');
    return name == wanted;
}

}  // namespace

// One archive, opened on first use and closed with this object. Open reads three entries of the
// same book through one of these: reading the central directory three times was most of the cost
// of opening a book (libzip converts every entry's time stamp, and glibc checks the time zone file
// for each). Each extraction still behaves as if the archive had just been opened.
//
// The quick reader is asked first; once it declines, libzip reads that entry and every later one.
class TEpuB::EntryReader {
public:
    explicit EntryReader(const QString& archivePath, int descriptor = -1,
                         ZipReading reading = ZipReading::QuickWherePossible)
        : m_path(archivePath),
          m_descriptor(descriptor),
          m_quick(reading == ZipReading::QuickWherePossible)
    {}
    ~EntryReader()
    {
        if (m_archive) zip_discard(m_archive);  // read-only: nothing to write back
        if (m_ownDescriptor >= 0) ::close(m_ownDescriptor);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    bool Extract(const QString& entryPath, QBuffer& stream)
    {
        try {
            // A decoded name never holds a lone surrogate, so a path with one names no entry.
            if (!QStringView(entryPath).isValidUtf16()) return false;
            const QByteArray wanted = entryPath.toUtf8();
            if (m_quick) {
                switch (QuickReader().Extract(wanted, stream)) {
                case ZipQuickReader::Outcome::Read: stream.seek(0); return true;
                case ZipQuickReader::Outcome::Unreadable: return false;
                case ZipQuickReader::Outcome::Declined:
                    // libzip goes on with the file already open, never with what the path names by now.
                    m_quick = false;
                    m_quickReader.reset();
                    break;
                }
            }
            if (!m_opened) {
                m_opened = true;
                int errorCode = 0;
                const int descriptor = m_descriptor >= 0 ? m_descriptor : m_ownDescriptor;
                if (descriptor >= 0) {
                    // libzip closes the descriptor it is given once it has its own; ours stays.
                    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
                    if (copy >= 0) {
                        m_archive = zip_fdopen(copy, ZIP_RDONLY, &errorCode);
                        if (!m_archive) ::close(copy);
                    }
                } else {
                    m_archive = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY, &errorCode);
                }
            }
            if (!m_archive) return false;
            const std::optional<zip_uint64_t> index = FirstEntryNamed(wanted);
            if (!index) return false;
            if (!CopyEntry(m_archive, *index, stream)) return false;
            stream.seek(0);
            return true;
        } catch (const std::exception&) {
            // Out of memory and the like: the entry is as unreadable as a damaged one.
            return false;
        }
    }

private:
    // The first entry whose entry path is wanted. Names flagged UTF-8 or reading as UTF-8 are taken
    // so; others are decoded as CP437. A book asks for three entries, so a walk over the names costs
    // less than an index of them.
    std::optional<zip_uint64_t> FirstEntryNamed(const QByteArray& wanted) const
    {
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* stored = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (stored && NameMatches(stored, wanted)) return static_cast<zip_uint64_t>(i);
        }
        return std::nullopt;
    }

    // The quick reader, on the caller's descriptor or on one of its own for a path.
    ZipQuickReader& QuickReader()
    {
        if (!m_quickReader) {
            int descriptor = m_descriptor;
            if (descriptor < 0)
                descriptor = m_ownDescriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
            m_quickReader = std::make_unique<ZipQuickReader>(descriptor, TEpuB::kMaxEntrySize);
        }
        return *m_quickReader;
    }

    QString m_path;
    int m_descriptor;
    bool m_quick;
    int m_ownDescriptor = -1;
    std::unique_ptr<ZipQuickReader> m_quickReader;
    bool m_opened = false;
    zip_t* m_archive = nullptr;
};

namespace {

// The items of the package document's manifest.
qsizetype CountManifestItems()
{
    const XmlNode* manifest = FindRootChild(QStringLiteral("manifest"));
    if (!manifest) return 0;
    return std::count_if(manifest->Children().begin(), manifest->Children().end(),
                         [](const XmlNode* child) { return child->Name() == QLatin1String("item"); });
}

// Empties the shared document and lists when an Open ends, however it ends, so that nothing of
// one book can be read back through the shared state by the next.
struct SharedStateReset {
    ~SharedStateReset()
    {
        SpineList().clear();
        ManifestList().clear();
        TocList().clear();
        try {
            XmlDoc().Clear();
        } catch (const std::exception&) {
            // Only allocating the empty root can fail; the next load replaces the document anyway.
        }
    }
};

}  // namespace

TEpuB::TEpuB(QObject* owner) : QObject(owner), m_buffer(&m_bufferData)
{
    m_buffer.open(QIODevice::ReadWrite);
}

TEpuB::~TEpuB() = default;

bool TEpuB::ExtractEntry(const QString& archivePath, const QString& entryPath, QBuffer& stream, ZipReading reading)
{
    return EntryReader(archivePath, -1, reading).Extract(entryPath, stream);
}

std::vector<std::optional<QByteArray>> TEpuB::ExtractEntries(const QString& archivePath, const QStringList& entryPaths,
                                                             ZipReading reading)
{
    EntryReader archive(archivePath, -1, reading);
    std::vector<std::optional<QByteArray>> entries;
    for (const QString& entryPath : entryPaths) {
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        entries.push_back(archive.Extract(entryPath, stream) ? std::optional<QByteArray>(bytes) : std::nullopt);
    }
    return entries;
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
    m_titles.clear();
    m_creators.clear();
    m_version.clear();
    m_coverPath.clear();
    m_coverImagePath.clear();
    m_navToc.clear();
    m_opfPath.clear();
    m_opfDir.clear();
    m_manifest.clear();
    m_spine.clear();
    m_toc.clear();
    m_manifestItemCount = 0;
    EmptyBuffer();
    // A large entry of the previous book is not kept alive by this one.
    constexpr qsizetype kKeptBufferCapacity = 1 << 20;
    if (m_bufferData.capacity() > kKeptBufferCapacity) m_bufferData = QByteArray();
    m_lastPage = -1;
    m_currentPage = -1;
}

void TEpuB::Open(const QString& path, Contents contents)
{
    SharedStateReset reset;
    Clear();
    m_fileName = path;
    EntryReader archive(m_fileName);
    OpenSteps(archive, contents);
}

void TEpuB::Open(int descriptor, const QString& path, Contents contents)
{
    SharedStateReset reset;
    Clear();
    m_fileName = path;
    EntryReader archive(m_fileName, descriptor);
    OpenSteps(archive, contents);
}

void TEpuB::OpenSteps(EntryReader& archive, Contents contents)
{
    // Container: where the package document is.
    if (!archive.Extract(ContainerPath, m_buffer))
        throw EpubError("The file has no readable container document (META-INF/container.xml)");
    LoadXmlDocument(m_buffer);
    m_opfPath = GetXMLValuex(QStringLiteral("rootfiles"), QStringLiteral("full-path"));
    m_opfPath.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // Package document. A missing or unreadable package leaves the buffer positioned at its end,
    // so an empty document loads and the missing spine fails the book below.
    EmptyBuffer();
    archive.Extract(m_opfPath, m_buffer);
    LoadXmlDocument(m_buffer);

    ReadMetadata();

    SpineList().clear();
    GetXmlSpineList();
    m_spine = SpineList();

    ManifestList().clear();
    if (contents == Contents::Check)
        CheckXmlManifestList();
    else
        GetXmlManifestList01();
    m_manifest = ManifestList();

    // What EPUB 3 adds, read only for callers that look at it: the contents below need the
    // navigation document's name while the package document is still loaded.
    QString navPath;
    if (contents == Contents::Read) {
        m_coverImagePath = GetManifestItemWithProperty(QStringLiteral("cover-image"));
        navPath = GetManifestItemWithProperty(QStringLiteral("nav"));
    }

    // Table of contents from the NCX, named relative to the package's folder.
    const qsizetype lastSeparator = m_opfPath.lastIndexOf(QLatin1Char('\\'));
    m_opfDir = lastSeparator < 0 ? QString() : m_opfPath.left(lastSeparator);
    EmptyBuffer();
    const std::optional<QString> ncxPath = ResolveEntryPath(m_opfDir, GetNcxPath());
    m_manifestItemCount = CountManifestItems();
    // No NCX, or one that cannot be read, leaves the buffer empty or at its end: an empty document.
    if (ncxPath) archive.Extract(*ncxPath, m_buffer);
    if (contents == Contents::Check) {
        // Filling the contents raises nothing, so only the loading decides whether Open fails.
        CheckXmlDocument(m_buffer);
    } else {
        LoadXmlDocument(m_buffer);
        TocList().clear();
        m_toc.clear();
        FillToc(FindRootChild(QStringLiteral("navMap")));
        m_toc = TocList();
        // Without NCX entries, the navigation document's contents, under a name of their own.
        // What the book may lack (a navigation document that is missing or not well-formed)
        // costs it nothing: the NCX decides whether it opens.
        const std::optional<QString> nav = m_toc.isEmpty() ? ResolveEntryPath(m_opfDir, navPath) : std::nullopt;
        if (nav) {
            EmptyBuffer();
            if (archive.Extract(*nav, m_buffer)) {
                try {
                    LoadXmlDocument(m_buffer);
                    m_navToc = GetNavToc();
                } catch (const std::exception&) {
                    m_navToc.clear();
                }
            }
        }
    }

    m_loaded = true;
    m_lastPage = static_cast<std::int32_t>(m_manifest.size()) - 1;
    m_currentPage = 0;
}

void TEpuB::ReadMetadata()
{
    try {
        const QString metadata = QStringLiteral("metadata");
        m_title = GetPrimaryTitle();
        m_creator = GetPrimaryCreator();
        m_publisher = GetMetadataValue(metadata, QStringLiteral("publisher"));
        m_description = GetMetadataValue(metadata, QStringLiteral("description"));
        m_language = GetPrimaryLanguage();
        m_subject = GetMetadataValue(metadata, QStringLiteral("subject"));
        m_date = GetMetadataValue(metadata, QStringLiteral("date"));
        m_source = GetMetadataValue(metadata, QStringLiteral("source"));
        m_identifier = GetValueWithAttribute(metadata, QStringLiteral("identifier"), QStringLiteral("id"));
        if (m_identifier.isEmpty()) m_identifier = GetMetadataValue(metadata, QStringLiteral("identifier"));
        m_series = GetMetaContent(QStringLiteral("calibre:series"));
        m_seriesIndex = GetMetaContent(QStringLiteral("calibre:series_index"));
        m_isbn = GetIdentifierByScheme(QStringLiteral("ISBN"));
        if (m_isbn.isEmpty()) m_isbn = GetIsbnFromUrn();
        GetSubjects(m_subjects);
        m_titles = GetMetadataValues(QStringLiteral("title"));
        m_creators = GetMetadataValues(QStringLiteral("creator"));
        m_version = GetPackageVersion();
        const QString cover = GetCoverPath();
        if (!cover.isEmpty()) m_coverPath = cover;
    } catch (const std::exception& error) {
        ReportMetadataError(QString::fromUtf8(error.what()));
    }
}
