// varnok-cli info: opens books and prints what the reader finds in them.

#include "Command.h"

#include "epub/TEpuB.h"
#include "organize/FolderSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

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

QJsonObject JsonFor(const QString& file, const TEpuB& book)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), file);
    for (const TextProperty& property : kTextProperties)
        object.insert(QLatin1String(property.name), (book.*(property.get))());
    object.insert(QStringLiteral("Titles"), QJsonArray::fromStringList(book.Titles()));
    object.insert(QStringLiteral("Creators"), QJsonArray::fromStringList(book.Creators()));
    object.insert(QStringLiteral("Subjects"), QJsonArray::fromStringList(book.Subjects()));
    object.insert(QStringLiteral("SpineCount"), book.Spine().size());
    object.insert(QStringLiteral("ManifestCount"), book.Manifest().size());
    QJsonArray toc;
    for (const TToc& entry : book.Toc())
        toc.append(QJsonObject{{QStringLiteral("Text"), entry.Text}, {QStringLiteral("Src"), entry.Src}});
    object.insert(QStringLiteral("Toc"), toc);
    return object;
}

QString TextFor(const QString& file, const TEpuB& book)
{
    QString text = file + QLatin1Char('\n');
    for (const TextProperty& property : kTextProperties)
        text += QStringLiteral("  %1: %2\n").arg(QLatin1String(property.name), (book.*(property.get))());
    text += QStringLiteral("  Subjects: %1\n").arg(book.Subjects().join(QStringLiteral("; ")));
    text += QStringLiteral("  Spine: %1 items\n").arg(book.Spine().size());
    text += QStringLiteral("  Reading order: %1 items\n").arg(book.Manifest().size());
    text += QStringLiteral("  Contents: %1 entries\n").arg(book.Toc().size());
    for (const TToc& entry : book.Toc()) text += QStringLiteral("    %1 -> %2\n").arg(entry.Text, entry.Src);
    return text;
}

class InfoCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("info"); }
    QString Summary() const override { return QStringLiteral("print the metadata, spine and contents of books"); }
    QString Usage() const override
    {
        return QStringLiteral(
            "Usage: varnok-cli info [--json] PATH...\n"
            "\n"
            "Opens each book and prints its metadata (Title, Creator, Language, Series, SeriesIndex,\n"
            "Publisher, Date, Identifier, Isbn, Subjects, Version, CoverPath, OpfPath), the number of\n"
            "spine and reading-order entries, and the contents entries. A folder stands for every\n"
            ".epub file below it, at any depth.\n"
            "\n"
            "  --json   one JSON object per book and line: \"file\" and either the fields above\n"
            "           (with Titles and Creators, every one in document order, SpineCount,\n"
            "           ManifestCount and Toc) or \"error\" with the message\n"
            "\n"
            "Exit status: 0 when every book opened, 1 when any failed, 2 on a usage error.\n");
    }

    int Execute(const QStringList& args) override
    {
        bool json = false;
        bool optionsEnd = false;
        QStringList paths;
        for (const QString& arg : args) {
            if (!optionsEnd && arg == QLatin1String("--")) {
                optionsEnd = true;
            } else if (!optionsEnd && arg == QLatin1String("--json")) {
                json = true;
            } else if (!optionsEnd && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
                return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
            } else {
                paths << arg;
            }
        }
        if (paths.isEmpty()) return UsageError(QStringLiteral("name at least one book or folder"));

        SetMetadataErrorHook([](const QString& text) { PrintErr(text + QLatin1Char('\n')); });
        bool allOpened = true;
        for (const QString& path : paths) {
            for (const QString& file : BooksOf(path)) {
                TEpuB book;
                try {
                    book.Open(file);
                } catch (const std::exception& error) {
                    allOpened = false;
                    const QString message = QString::fromUtf8(error.what());
                    if (json)
                        PrintOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("file"), file},
                                                                             {QStringLiteral("error"), message}})
                                                       .toJson(QJsonDocument::Compact)) +
                                 QLatin1Char('\n'));
                    else
                        PrintErr(QStringLiteral("varnok-cli info: %1: %2\n").arg(file, message));
                    continue;
                }
                if (json)
                    PrintOut(QString::fromUtf8(QJsonDocument(JsonFor(file, book)).toJson(QJsonDocument::Compact)) +
                             QLatin1Char('\n'));
                else
                    PrintOut(TextFor(file, book));
            }
        }
        SetMetadataErrorHook({});
        return allOpened ? kSuccess : kFailure;
    }
};

}  // namespace

VARNOK_REGISTER_COMMAND(InfoCommand);
