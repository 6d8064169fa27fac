// varnok-cli info: opens books and prints what the reader finds in them.

#include "Commands.h"
#include "Console.h"
#include "JsonLine.h"

#include "epub/TEpuB.h"
#include "organize/FolderSearch.h"

#include <QFile>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The metadata properties printed, in this order, with their getters.
struct TextProperty {
    const char* name;
    QString (TEpuB::*get)() const;
};
constexpr TextProperty kTextProperties[] = {
    {"Title", &TEpuB::Title},         {"Creator", &TEpuB::Creator},         {"Language", &TEpuB::Language},
    {"Series", &TEpuB::Series},       {"SeriesIndex", &TEpuB::SeriesIndex}, {"Publisher", &TEpuB::Publisher},
    {"Date", &TEpuB::Date},           {"Identifier", &TEpuB::Identifier},   {"Isbn", &TEpuB::Isbn},
    {"Version", &TEpuB::Version},     {"CoverPath", &TEpuB::CoverPath},     {"OpfPath", &TEpuB::OpfPath},
};

// The books a path stands for: a folder's .epub files at any depth, any other path itself (info
// opens a book whatever its name).
QStringList BooksOf(const QString& path)
{
    if (KindOfBookPath(path) == BookPathKind::NotABook) return {path};
    QStringList books;
    FolderSearch search;
    FindBooks(search, path, [&](const QString& book) { books << book; });
    return books;
}

QByteArray JsonFor(const QString& file, const TEpuB& book)
{
    JsonLine line;
    line.AddString("File", file);
    for (const TextProperty& property : kTextProperties) line.AddString(property.name, (book.*(property.get))());
    line.AddStringArray("Titles", book.Titles());
    line.AddStringArray("Creators", book.Creators());
    line.AddStringArray("Subjects", book.Subjects());
    line.AddNumber("ManifestItems", book.ManifestItemCount());
    line.AddNumber("SpineCount", book.Spine().size());
    line.AddNumber("ReadingOrderCount", book.Manifest().size());
    QByteArray toc = "[";
    for (const TToc& entry : book.Toc()) {
        if (toc.size() > 1) toc += ',';
        toc += "{\"Src\":";
        JsonLine::AppendString(toc, entry.Src);
        toc += ",\"Text\":";
        JsonLine::AppendString(toc, entry.Text);
        toc += '}';
    }
    toc += ']';
    line.AddJson("Toc", std::move(toc));
    return line.Line();
}

QByteArray JsonForFailure(const QString& file, const QString& failure)
{
    JsonLine line;
    line.AddString("File", file);
    line.AddString("Error", failure);
    return line.Line();
}

// "1 item", "2 items".
QString Counted(qsizetype count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString TextFor(const QString& file, const TEpuB& book)
{
    // One line per value: a tab or line break in a name or a text is written as an escape.
    QString text = EscapeControls(file) + QLatin1Char('\n');
    for (const TextProperty& property : kTextProperties)
        text += QStringLiteral("  %1: %2\n").arg(QLatin1String(property.name), EscapeControls((book.*(property.get))()));
    text += QStringLiteral("  Subjects: %1\n").arg(EscapeControls(book.Subjects().join(QStringLiteral("; "))));
    text += QStringLiteral("  Manifest: %1\n").arg(Counted(book.ManifestItemCount(), "item", "items"));
    text += QStringLiteral("  Spine: %1\n").arg(Counted(book.Spine().size(), "item", "items"));
    text += QStringLiteral("  Reading order: %1\n").arg(Counted(book.Manifest().size(), "item", "items"));
    text += QStringLiteral("  Contents: %1\n").arg(Counted(book.Toc().size(), "entry", "entries"));
    for (const TToc& entry : book.Toc()) text += QStringLiteral("    %1 -> %2\n").arg(EscapeControls(entry.Text), EscapeControls(entry.Src));
    return text;
}

// Why path cannot be read as a file, from the system; empty when it can be opened.
QString OpenFailure(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SystemReason(errno);
    ::close(fd);
    return {};
}

class InfoCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("info"); }
    QString Summary() const override
    {
        return Tr("kiírja a könyvek adatait, gerincét és tartalomjegyzékét", "print the metadata, spine and contents of books");
    }
    QString Synopsis() const override { return Tr("[--json] ÚTVONAL...", "[--json] PATH..."); }
    QString Description() const override
    {
        return Tr("Megnyit minden könyvet, és kiírja az adatait (Title, Creator, Language, Series, SeriesIndex,\n"
                  "Publisher, Date, Identifier, Isbn, Subjects, Version, CoverPath, OpfPath), a jegyzék, a gerinc\n"
                  "és az olvasási sorrend elemeinek számát és a tartalomjegyzéket. Egy mappa a benne,\n"
                  "bármilyen mélységben található összes .epub fájlt jelenti.\n",
                  "Opens each book and prints its metadata (Title, Creator, Language, Series, SeriesIndex,\n"
                  "Publisher, Date, Identifier, Isbn, Subjects, Version, CoverPath, OpfPath), the number of\n"
                  "manifest items, spine and reading-order entries, and the contents entries. A folder\n"
                  "stands for every .epub file below it, at any depth.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Kilépési kód: 0, ha minden könyv megnyílt, 1, ha valamelyik nem, vagy egy könyv sem\n"
                  "volt, 2 hibás használatnál.\n",
                  "Exit status: 0 when every book opened, 1 when any failed or no book was found at all,\n"
                  "2 on a usage error.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        return {QCommandLineOption(QStringLiteral("json"),
                                   Tr("könyvenként egy JSON objektum egy sorban: \"File\", és vagy a fenti\n"
                                      "mezők (a Titles és Creators mezőkkel, mindegyik a dokumentum\n"
                                      "sorrendjében, valamint ManifestItems, SpineCount, ReadingOrderCount\n"
                                      "és Toc mezőkkel), vagy \"Error\" a hibaüzenettel",
                                      "one JSON object per book and line: \"File\" and either the fields\n"
                                      "above (with Titles and Creators, every one in document order,\n"
                                      "ManifestItems, SpineCount, ReadingOrderCount and Toc) or \"Error\"\n"
                                      "with the message"))};
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const bool json = parser.isSet(QStringLiteral("json"));
        const QStringList paths = parser.positionalArguments();
        if (paths.isEmpty()) return UsageError(Tr("adj meg legalább egy könyvet vagy mappát", "name at least one book or folder"));

        SetMetadataErrorHook([](const QString& text) { PrintErr(text + QLatin1Char('\n')); });
        bool allOpened = true;
        bool anyBook = false;
        TEpuB book;  // every Open starts from nothing
        for (const QString& path : paths) {
            const QStringList books = BooksOf(path);
            if (books.isEmpty()) Complain(Tr("nincs könyv itt: %1", "no books found in %1").arg(path));
            anyBook = anyBook || !books.isEmpty();
            for (const QString& file : books) {
                bool opened = true;
                QString failure;
                try {
                    book.Open(file);
                } catch (const std::exception& error) {
                    // A file that cannot be opened at all gets the system's reason.
                    opened = false;
                    failure = OpenFailure(file);
                    if (failure.isEmpty()) failure = QString::fromUtf8(error.what());
                }
                if (!opened) {
                    allOpened = false;
                    if (json)
                        PrintOutUtf8(JsonForFailure(file, failure));
                    else
                        Complain(QStringLiteral("%1: %2").arg(file, failure));
                    continue;
                }
                if (json)
                    PrintOutUtf8(JsonFor(file, book));
                else
                    PrintOut(TextFor(file, book));
            }
        }
        SetMetadataErrorHook({});
        return allOpened && anyBook ? kSuccess : kFailure;
    }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand()
{
    return std::make_unique<InfoCommand>();
}
