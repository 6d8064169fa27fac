#pragma once
// The EPUB book reader. Open() reads the container, the package document's metadata, the spine,
// the reading order, the cover path and the NCX table of contents of one book, straight from the
// ZIP archive into memory; nothing is ever written to disk.

#include "epub/EpubError.h"
#include "epub/MetadataErrorHook.h"
#include "epub/TToc.h"

#include <QBuffer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TEpuB : public QObject {
public:
    // The entry path of the container document.
    static const QString ContainerPath;  // "META-INF\container.xml"

    explicit TEpuB(QObject* owner = nullptr);
    ~TEpuB() override;

    TEpuB(const TEpuB&) = delete;
    TEpuB& operator=(const TEpuB&) = delete;

    // What Open reads of the table of contents.
    enum class Contents {
        Read,   // Toc() holds the NCX's entries
        Check,  // the NCX and the reading order are read only as far as opening depends on
                // them (the NCX must be well-formed and within the reader's limits, the reading
                // order within its cap), so that Open succeeds or fails exactly as with Read;
                // Toc() and Manifest() stay empty. For callers that never look at the contents.
    };

    // Reads the book at path. Fails only by throwing an exception derived from std::exception
    // (EpubError, XmlParseError, ...); never crashes on any input. Not re-entrant, but books may be
    // opened on different threads at once: the working document and lists are per thread.
    void Open(const QString& path, Contents contents = Contents::Read);
    // The same for a file already open for reading: descriptor stays open and its file position is
    // not relied upon; path is what FileName() gives. What is read is the file opened, whatever
    // its path names by now.
    void Open(int descriptor, const QString& path, Contents contents = Contents::Read);
    // Empties every text and list, Loaded false, LastPage and CurrentPage -1.
    void Clear();
    // Fills the metadata properties from the package document currently loaded in XmlDoc().
    // Errors are reported through the metadata error hook and are not raised.
    void ReadMetadata();

    // Copies the entry whose entry path (stored name with "/" replaced by "\") equals entryPath
    // exactly into stream, from the stream's position, and rewinds the stream. False on any fault
    // of the file or the archive, for a missing entry, and for an entry larger than kMaxEntrySize.
    // How entries are read: a quick reader of plain archives where it is sure of the outcome, and
    // libzip otherwise (the same outcomes); or libzip alone, to compare against.
    enum class ZipReading { QuickWherePossible, LibzipOnly };
    static bool ExtractEntry(const QString& archivePath, const QString& entryPath, QBuffer& stream,
                             ZipReading reading = ZipReading::QuickWherePossible);
    // Reads the entries in turn through one archive, as Open reads a book's: each as ExtractEntry
    // would into an empty stream, nullopt where it gives false.
    static std::vector<std::optional<QByteArray>> ExtractEntries(const QString& archivePath,
                                                                 const QStringList& entryPaths,
                                                                 ZipReading reading = ZipReading::QuickWherePossible);
    static constexpr std::int64_t kMaxEntrySize = 64 * 1024 * 1024;

    bool Loaded() const { return m_loaded; }
    QString FileName() const { return m_fileName; }
    // The main title, the author and the language (see PrimaryMetadata.h).
    QString Title() const { return m_title; }
    QString Creator() const { return m_creator; }
    QString Publisher() const { return m_publisher; }
    QString Language() const { return m_language; }
    QString Subject() const { return m_subject; }
    QString Date() const { return m_date; }
    QString Source() const { return m_source; }
    QString Description() const { return m_description; }
    QString Identifier() const { return m_identifier; }
    QString Series() const { return m_series; }
    QString SeriesIndex() const { return m_seriesIndex; }
    QString Isbn() const { return m_isbn; }
    QStringList Subjects() const { return m_subjects; }
    QStringList Titles() const { return m_titles; }      // every title, in document order
    QStringList Creators() const { return m_creators; }  // every creator, in document order
    QString Version() const { return m_version; }
    QString CoverPath() const { return m_coverPath; }
    // The EPUB 3 cover image (the manifest item with properties="cover-image"), as written; read
    // with Contents::Read only.
    QString CoverImagePath() const { return m_coverImagePath; }
    QString OpfPath() const { return m_opfPath; }
    QString OpfDir() const { return m_opfDir; }
    QStringList Manifest() const { return m_manifest; }  // reading order: hrefs with "\" separators
    QStringList Spine() const { return m_spine; }        // idrefs
    QList<TToc> Toc() const { return m_toc; }            // contents, flat, in document order
    // Where the NCX gives no entries: the EPUB 3 navigation document's contents (its toc nav), in
    // document order, hrefs relative to that document; read with Contents::Read only.
    QList<TToc> NavToc() const { return m_navToc; }
    qsizetype ManifestItemCount() const { return m_manifestItemCount; }  // item elements of the manifest
    std::int32_t LastPage() const { return m_lastPage; }
    std::int32_t CurrentPage() const { return m_currentPage; }
    void SetCurrentPage(std::int32_t page) { m_currentPage = page; }
    QBuffer& Buffer() { return m_buffer; }

private:
    class EntryReader;

    void EmptyBuffer();
    void OpenSteps(EntryReader& archive, Contents contents);

    bool m_loaded = false;
    QString m_fileName;
    QString m_title;
    QString m_creator;
    QString m_publisher;
    QString m_language;
    QString m_subject;
    QString m_date;
    QString m_source;
    QString m_description;
    QString m_identifier;
    QString m_series;
    QString m_seriesIndex;
    QString m_isbn;
    QStringList m_subjects;
    QStringList m_titles;
    QStringList m_creators;
    QString m_version;
    QString m_coverPath;
    QString m_coverImagePath;
    QList<TToc> m_navToc;
    QString m_opfPath;
    QString m_opfDir;
    QStringList m_manifest;
    QStringList m_spine;
    QList<TToc> m_toc;
    qsizetype m_manifestItemCount = 0;
    std::int32_t m_lastPage = 0;
    std::int32_t m_currentPage = 0;
    QByteArray m_bufferData;
    QBuffer m_buffer;
};
