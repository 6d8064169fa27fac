// varnok-cli info: opens books and prints what the reader finds in them.

#include "Commands.h"
#include "run/Console.h"
#include "InOrder.h"
#include "base/JsonLine.h"

#include "epub/TEpuB.h"
#include "formats/FormatDetails.h"
#include "organize/fs/FolderSearch.h"
#include "organize/fs/SourceFile.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What is printed of one book, whatever its format: the EPUB reader's values, or the ones another
// format's reader gives, with what only an EPUB book has left empty (or zero).
struct BookInfo {
    QString format;                                           // FormatName
    std::vector<std::pair<const char*, QString>> properties;  // in the order printed
    QStringList titles, creators, subjects;
    qsizetype manifestItems = 0, spineCount = 0, readingOrderCount = 0;
    QList<TToc> toc;
    // Where the NCX gives none: the EPUB 3 navigation document's contents.
    QList<TToc> navToc;
};

BookInfo InfoOf(const TEpuB& book)
{
    return BookInfo{FormatName(BookFormat::Epub),
                    {{"Title", book.Title()},
                     {"Creator", book.Creator()},
                     {"Language", book.Language()},
                     {"Series", book.Series()},
                     {"SeriesIndex", book.SeriesIndex()},
                     {"Publisher", book.Publisher()},
                     {"Date", book.Date()},
                     {"Identifier", book.Identifier()},
                     {"Isbn", book.Isbn()},
                     {"Version", book.Version()},
                     {"CoverPath", book.CoverPath()},
                     {"OpfPath", book.OpfPath()},
                     {"CoverImagePath", book.CoverImagePath()}},
                    book.Titles(),
                    book.Creators(),
                    book.Subjects(),
                    book.ManifestItemCount(),
                    book.Spine().size(),
                    book.Manifest().size(),
                    book.Toc(),
                    book.NavToc()};
}

BookInfo InfoOf(const FormatDetails& read)
{
    const BookDetails& book = read.details;
    // The same names as an EPUB book's, so that a script reads every book alike.
    return BookInfo{FormatName(read.format),
                    {{"Title", book.title},
                     {"Creator", book.creators.value(0)},
                     {"Language", book.language},
                     {"Series", book.series},
                     {"SeriesIndex", book.seriesIndex},
                     {"Publisher", book.publisher},
                     {"Date", book.date},
                     {"Identifier", book.identifier},
                     {"Isbn", book.isbn},
                     {"Version", QString()},
                     {"CoverPath", QString()},
                     {"OpfPath", QString()},
                     {"CoverImagePath", QString()}},
                    book.title.isEmpty() ? QStringList() : QStringList{book.title},
                    book.creators,
                    book.subjects,
                    0,
                    0,
                    0,
                    {}};
}

// The books a path stands for: a folder's books at any depth, any other path itself (info opens
// a book whatever its name; a name of no book format is read as EPUB).
QStringList BooksOf(const QString& path)
{
    if (KindOfBookPath(path) != BookPathKind::Folder) return {path};
    QStringList books;
    FolderSearch search;
    FindBooks(search, path, [&](const QString& book) { books << book; });
    return books;
}

QByteArray TocJson(const QList<TToc>& entries)
{
    QByteArray toc = "[";
    for (const TToc& entry : entries) {
        if (toc.size() > 1) toc += ',';
        toc += "{\"Src\":";
        JsonLine::AppendString(toc, entry.Src);
        toc += ",\"Text\":";
        JsonLine::AppendString(toc, entry.Text);
        toc += '}';
    }
    return toc + ']';
}

QByteArray JsonFor(const QString& file, const BookInfo& book)
{
    JsonLine line;
    line.AddString("File", file);
    line.AddString("Format", book.format);
    for (const auto& [name, value] : book.properties) line.AddString(name, value);
    line.AddStringArray("Titles", book.titles);
    line.AddStringArray("Creators", book.creators);
    line.AddStringArray("Subjects", book.subjects);
    line.AddNumber("ManifestItems", book.manifestItems);
    line.AddNumber("SpineCount", book.spineCount);
    line.AddNumber("ReadingOrderCount", book.readingOrderCount);
    line.AddJson("Toc", TocJson(book.toc));
    line.AddJson("NavToc", TocJson(book.navToc));
    return line.Line();
}

QByteArray JsonForFailure(const QString& file, const QString& format, const QString& failure)
{
    JsonLine line;
    line.AddString("File", file);
    line.AddString("Format", format);
    line.AddString("Error", failure);
    return line.Line();
}

// "1 item", "2 items".
QString Counted(qsizetype count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString TextFor(const QString& file, const BookInfo& book)
{
    // One line per value: a tab or line break in a name or a text is written as an escape.
    QString text = EscapeControls(file) + QLatin1Char('\n');
    text += QStringLiteral("  Format: %1\n").arg(book.format);
    for (const auto& [name, value] : book.properties)
        text += QStringLiteral("  %1: %2\n").arg(QLatin1String(name), EscapeControls(value));
    text += QStringLiteral("  Subjects: %1\n").arg(EscapeControls(book.subjects.join(QStringLiteral("; "))));
    text += QStringLiteral("  Manifest: %1\n").arg(Counted(book.manifestItems, "item", "items"));
    text += QStringLiteral("  Spine: %1\n").arg(Counted(book.spineCount, "item", "items"));
    text += QStringLiteral("  Reading order: %1\n").arg(Counted(book.readingOrderCount, "item", "items"));
    text += QStringLiteral("  Contents: %1\n").arg(Counted(book.toc.size(), "entry", "entries"));
    for (const TToc& entry : book.toc)
        text += QStringLiteral("    %1 -> %2\n").arg(EscapeControls(entry.Text), EscapeControls(entry.Src));
    // Only a book whose contents are in its navigation document alone has these.
    if (!book.navToc.isEmpty())
        text += QStringLiteral("  Navigation contents: %1\n").arg(Counted(book.navToc.size(), "entry", "entries"));
    for (const TToc& entry : book.navToc)
        text += QStringLiteral("    %1 -> %2\n").arg(EscapeControls(entry.Text), EscapeControls(entry.Src));
    return text;
}

class InfoCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("info"); }
    QString Summary() const override { return Text(Msg::CliInfoSummary); }
    QString Synopsis() const override { return Text(Msg::CliInfoSynopsis); }
    QString Description() const override { return Text(Msg::CliInfoDescription); }
    QString Epilogue() const override { return Text(Msg::CliInfoEpilogue); }
    QList<QCommandLineOption> Options() const override
    {
        return {QCommandLineOption(QStringLiteral("json"), Text(Msg::CliInfoJsonOption))};
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const bool json = parser.isSet(QStringLiteral("json"));
        const QStringList paths = parser.positionalArguments();
        if (paths.isEmpty()) return UsageError(Text(Msg::CliInfoNoPath));

        // Books are opened on as many threads as there are cores (at most four) and printed in
        // their order; what the reader reports about a book's metadata goes to stderr with it.
        // All the paths' books go through one run, so that books named one by one are read on
        // several threads too; a path without books is noted where its books would have come.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        QStringList books;
        std::vector<std::pair<qsizetype, QString>> empty;  // (index of the next book, path)
        for (const QString& path : paths) {
            const QStringList found = BooksOf(path);
            if (found.isEmpty()) empty.emplace_back(books.size(), path);
            books << found;
        }
        std::size_t nextNote = 0;
        const auto noteEmptyBefore = [&](qsizetype index) {
            for (; nextNote < empty.size() && empty[nextNote].first <= index; ++nextNote)
                Complain(Text(Msg::CliNoBooksIn).arg(empty[nextNote].second));
        };
        bool allOpened = true;
        qsizetype delivered = 0;
        ForEachInOrder(
            static_cast<std::size_t>(books.size()), threads, 64, [] { return std::make_unique<TEpuB>(); },
            [&](std::unique_ptr<TEpuB>& book, std::size_t index) {
                return Report(*book, books[static_cast<qsizetype>(index)], json);
            },
            [&](const BookReport& report) {
                noteEmptyBefore(delivered++);
                for (const QString& message : report.metadataReports) ReportMetadataError(message);
                if (!report.opened) {
                    allOpened = false;
                    // A book whose report could not be written has no JSON line to say so.
                    if (!json || report.output.isEmpty()) Complain(report.failure);
                }
                if (!report.output.isEmpty()) PrintOutUtf8(report.output);
            });
        noteEmptyBefore(books.size());
        const bool anyBook = !books.isEmpty();
        return allOpened && anyBook ? kSuccess : kFailure;
    }

private:
    // What is printed for one book.
    struct BookReport {
        bool opened = false;
        QString failure;              // "FILE: why", for stderr in the text output
        QByteArray output;            // stdout: the book's JSON line or text
        QStringList metadataReports;  // reported before it: what reading the metadata reported
    };

    // Opens file with book (every Open starts from nothing), or with the reader of its format when
    // that is not EPUB, and writes its report. Never throws.
    static BookReport Report(TEpuB& book, const QString& file, bool json)
    {
        BookReport report;
        MetadataErrorCapture capture;  // reported in the book's turn, on the printing thread
        try {
            QString failure;
            // A name of no book format is opened as an EPUB book, as it always was.
            BookFormat format = FormatOfPath(file);
            if (format == BookFormat::Unknown) format = BookFormat::Epub;
            BookInfo info;
            // Opened once and read from the open file; what is not a regular file is never opened.
            const SourceFile source = SourceFile::Open(file);
            if (!source.IsOpen()) {
                // A file that cannot be opened at all gets the system's reason.
                const Fault& fault = source.Error();
                failure = fault.msg == Msg::FaultOpenSource ? SystemReason(fault.error)
                                                            : FaultText(fault, EnglishMessages());
            } else if (format != BookFormat::Epub) {
                const FormatDetails read = ReadOpenFormatDetails(source.Descriptor(), format);
                report.opened = read.details.ok;
                if (report.opened)
                    info = InfoOf(read);
                else
                    failure = read.details.error;
            } else {
                try {
                    book.Open(source.Descriptor(), file);
                    report.opened = true;
                    info = InfoOf(book);
                } catch (const std::exception& error) {
                    failure = QString::fromUtf8(error.what());
                }
            }
            if (report.opened)
                report.output = json ? JsonFor(file, info) : TextFor(file, info).toUtf8();
            else if (json)
                report.output = JsonForFailure(file, FormatName(format), failure);
            else
                report.failure = QStringLiteral("%1: %2").arg(file, failure);
        } catch (const std::exception& error) {
            // Out of memory while writing the report: the book counts as not read.
            report.opened = false;
            report.output.clear();
            report.failure = QStringLiteral("%1: %2").arg(file, QString::fromUtf8(error.what()));
        }
        report.metadataReports = capture.Take();
        return report;
    }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand()
{
    return std::make_unique<InfoCommand>();
}
