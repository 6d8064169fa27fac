#include "formats/Fb2Details.h"

#include "formats/FormatFile.h"
#include "formats/XmlStream.h"
#include "formats/ZipArchive.h"

#include <QStringList>
#include <string>
#include <vector>

namespace {

using formats::XmlAttributes;
using formats::XmlName;
using formats::XmlStream;

// The fields of title-info and publish-info whose text is kept.
enum class Field {
    None,
    Title,
    Language,
    Genre,
    Date,
    FirstName,
    MiddleName,
    LastName,
    Nickname,
    Publisher,
    Year,
    Isbn,
    Identifier,
    Cover
};

QString Simplified(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).simplified();
}

QString Decoded(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).simplified();
}

// Raised at a root element that is not FictionBook: the document is XML, but no FB2 book.
struct NotFb2 : std::runtime_error {
    NotFb2() : std::runtime_error("not an FB2 file") {}
};

// Walks the document's events, keeping what the details need. Element names are compared without
// their prefix: the FictionBook namespace is declared as the default by most files, under a prefix
// by some, and not at all by a few.
class Fb2Handler final : public formats::XmlEventHandler {
public:
    explicit Fb2Handler(BookDetails& details) : m_details(details) {}
    void SetStream(XmlStream* stream) { m_stream = stream; }
    bool RootSeen() const { return m_rootSeen; }
    // The edition's year where the book has one, else the date the work was written.
    QString Date() const { return m_year.isEmpty() ? m_date : m_year; }
    // The base64 text of the cover's binary; empty when none was found.
    const std::string& CoverText() const { return m_coverText; }

    void StartElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        const std::size_t depth = m_stream->Depth();  // this element's level: the root is 1
        if (depth == 1) {
            if (name.local != "FictionBook") throw NotFb2();
            m_rootSeen = true;
        }
        if (depth <= kTrackedDepth) {
            m_path.resize(depth - 1);
            m_path.emplace_back(name.local);
        }
        m_field = Field::None;
        if (depth == 2 && name.local == "binary") {
            const std::optional<std::string_view> id = attributes.Value("id");
            if (!m_coverId.isEmpty() && m_coverText.empty() && id && Decoded(*id) == m_coverId) m_field = Field::Cover;
            return;
        }
        if (!Under({"FictionBook", "description"})) return;
        if (Under({"FictionBook", "description", "title-info"})) {
            StartTitleInfo(depth, name, attributes);
        } else if (Under({"FictionBook", "description", "publish-info"}) && depth == 4) {
            if (name.local == "publisher")
                m_field = Field::Publisher;
            else if (name.local == "year")
                m_field = Field::Year;
            else if (name.local == "isbn")
                m_field = Field::Isbn;
        } else if (Under({"FictionBook", "description", "document-info"}) && depth == 4 && name.local == "id") {
            m_field = Field::Identifier;
        }
        m_text.clear();
    }

    void EndElement(const XmlName& name) override
    {
        const std::size_t depth = m_stream->Depth();
        if (m_field != Field::None) Store();
        m_field = Field::None;
        if (depth == 4 && name.local == "author" && Under({"FictionBook", "description", "title-info"})) EndAuthor();
        if (depth == 2 && name.local == "description") {
            // The binaries follow the whole body: without a cover to look for, nothing after the
            // description is needed.
            if (m_coverId.isEmpty()) m_stream->Stop();
        }
        if (depth == 2 && name.local == "binary" && !m_coverText.empty()) m_stream->Stop();
    }

    void Text(std::string_view text) override
    {
        if (m_field == Field::None) return;
        // A cover's base64 text is bounded by the cover cap (four characters for three bytes, and
        // line breaks); anything else by the stream's cap on kept text.
        if (m_field == Field::Cover) {
            if (m_text.size() + text.size() > static_cast<std::size_t>(formats::kMaxCoverSize) / 3 * 4 + 4096) {
                m_field = Field::None;
                m_text.clear();
                m_coverId.clear();  // too large: the book goes without its cover
                return;
            }
        } else {
            m_stream->Keep(text.size());
        }
        m_text.append(text);
    }

private:
    // Only the first levels are named: everything the details need is within them.
    static constexpr std::size_t kTrackedDepth = 5;

    bool Under(std::initializer_list<std::string_view> prefix) const
    {
        if (m_path.size() < prefix.size()) return false;
        std::size_t i = 0;
        for (std::string_view part : prefix)
            if (m_path[i++] != part) return false;
        return true;
    }

    void StartTitleInfo(std::size_t depth, const XmlName& name, const XmlAttributes& attributes)
    {
        if (depth == 4) {
            if (name.local == "book-title")
                m_field = Field::Title;
            else if (name.local == "lang")
                m_field = Field::Language;
            else if (name.local == "genre")
                m_field = Field::Genre;
            else if (name.local == "date") {
                // The machine-readable value where given; else the text.
                if (const auto value = attributes.Value("value"); value && !Decoded(*value).isEmpty())
                    m_date = Decoded(*value);
                m_field = Field::Date;
            } else if (name.local == "author") {
                m_author = {};
            } else if (name.local == "sequence" && m_details.series.isEmpty()) {
                // The first sequence is the book's series; a nested one names a part of it.
                if (const auto series = attributes.Value("name")) m_details.series = Decoded(*series);
                if (const auto number = attributes.Value("number")) m_details.seriesIndex = Decoded(*number);
            }
        } else if (depth == 5 && m_path[3] == "author") {
            if (name.local == "first-name")
                m_field = Field::FirstName;
            else if (name.local == "middle-name")
                m_field = Field::MiddleName;
            else if (name.local == "last-name")
                m_field = Field::LastName;
            else if (name.local == "nickname")
                m_field = Field::Nickname;
        } else if (depth == 5 && m_path[3] == "coverpage" && name.local == "image" && m_coverId.isEmpty()) {
            // The link names the binary by "#id"; an external link names none.
            if (const auto href = attributes.Value("href")) {
                const QString link = Decoded(*href);
                if (link.startsWith(QLatin1Char('#')) && link.size() > 1) m_coverId = link.mid(1);
            }
        }
    }

    void Store()
    {
        if (m_field == Field::Cover) {
            m_coverText = std::move(m_text);
            m_text.clear();
            return;
        }
        const QString value = Simplified(m_text);
        m_text.clear();
        switch (m_field) {
        case Field::Title:
            if (m_details.title.isEmpty()) m_details.title = value;
            break;
        case Field::Language:
            if (m_details.language.isEmpty()) m_details.language = value;
            break;
        case Field::Genre:
            if (!value.isEmpty()) m_details.subjects << value;
            break;
        case Field::Date:
            if (m_date.isEmpty()) m_date = value;
            break;
        case Field::FirstName: m_author.first = value; break;
        case Field::MiddleName: m_author.middle = value; break;
        case Field::LastName: m_author.last = value; break;
        case Field::Nickname: m_author.nickname = value; break;
        case Field::Publisher:
            if (m_details.publisher.isEmpty()) m_details.publisher = value;
            break;
        case Field::Year:
            if (m_year.isEmpty()) m_year = value;
            break;
        case Field::Isbn:
            if (m_details.isbn.isEmpty()) m_details.isbn = value;
            break;
        case Field::Identifier:
            if (m_details.identifier.isEmpty()) m_details.identifier = value;
            break;
        case Field::None:
        case Field::Cover: break;
        }
    }

    // An author is named "first middle last"; one known only by a nickname by that.
    void EndAuthor()
    {
        QStringList parts;
        for (const QString& part : {m_author.first, m_author.middle, m_author.last})
            if (!part.isEmpty()) parts << part;
        const QString name = parts.isEmpty() ? m_author.nickname : parts.join(QLatin1Char(' '));
        if (!name.isEmpty()) m_details.creators << name;
    }

    BookDetails& m_details;
    XmlStream* m_stream = nullptr;
    bool m_rootSeen = false;
    std::vector<std::string> m_path;
    Field m_field = Field::None;
    std::string m_text;
    struct {
        QString first, middle, last, nickname;
    } m_author;
    QString m_date;
    QString m_year;
    QString m_coverId;
    std::string m_coverText;
};

}  // namespace

FormatDetails ReadFb2Document(const QByteArray& document, BookFormat format)
{
    FormatDetails result;
    result.format = format;
    BookDetails& details = result.details;
    Fb2Handler handler(details);
    XmlStream stream(handler, XmlStream::Namespaces::AsWritten);
    handler.SetStream(&stream);
    try {
        stream.Parse(document.constData(), static_cast<std::size_t>(document.size()));
    } catch (const formats::XmlCutShort&) {
        if (!handler.RootSeen())
            return FailedDetails(format, ReadFailure::NotThisFormat, QStringLiteral("not an FB2 file"));
        return FailedDetails(format, ReadFailure::CutShort, QStringLiteral("the file is cut short"));
    } catch (const formats::XmlUnknownEncoding& error) {
        return FailedDetails(format, ReadFailure::Unsupported,
                             QStringLiteral("the FB2 document cannot be read: ") + QString::fromUtf8(error.what()));
    } catch (const formats::XmlStreamError& error) {
        if (!handler.RootSeen())
            return FailedDetails(format, ReadFailure::NotThisFormat,
                                 QStringLiteral("not an FB2 file: ") + QString::fromUtf8(error.what()));
        return FailedDetails(format, ReadFailure::Damaged,
                             QStringLiteral("the FB2 document cannot be read: ") + QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return FailedDetails(format, ReadFailure::TooLarge, QStringLiteral("the FB2 document is too large to read"));
    } catch (const NotFb2& error) {
        return FailedDetails(format, ReadFailure::NotThisFormat, QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        return FailedDetails(format, ReadFailure::Damaged,
                             QStringLiteral("the FB2 document cannot be read: ") + QString::fromUtf8(error.what()));
    }
    details.date = handler.Date();
    if (!handler.CoverText().empty()) {
        // The base64 text is broken into lines; anything else that is not base64 makes the cover
        // unreadable rather than a picture of garbage.
        QByteArray text = QByteArray::fromStdString(handler.CoverText());
        text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const QByteArray::FromBase64Result cover = QByteArray::fromBase64Encoding(
            text, QByteArray::AbortOnBase64DecodingErrors);
        if (cover) details.cover = *cover;
    }
    details.ok = true;
    return result;
}

FormatDetails ReadFb2Details(const QString& path)
{
    const formats::FileBytes file = formats::ReadWholeFile(path, BookFormat::Fb2, formats::kMaxReadSize);
    if (file.failure) return *file.failure;
    return ReadFb2Document(file.bytes, BookFormat::Fb2);
}

FormatDetails ReadFb2ZipDetails(const QString& path)
{
    const formats::ZipArchive archive(path, BookFormat::Fb2Zip);
    if (archive.Failure()) return *archive.Failure();
    // The book is the first FB2 document of the archive; such archives hold that one alone.
    for (const formats::ZipItem& item : archive.Items()) {
        if (!item.name.endsWith(QLatin1String(".fb2"), Qt::CaseInsensitive)) continue;
        QString reason;
        ReadFailure failure;
        const std::optional<QByteArray> document = archive.Read(item, formats::kMaxReadSize, &reason, &failure);
        if (!document) return FailedDetails(BookFormat::Fb2Zip, failure, reason);
        return ReadFb2Document(*document, BookFormat::Fb2Zip);
    }
    return FailedDetails(BookFormat::Fb2Zip, ReadFailure::NotThisFormat,
                         QStringLiteral("not an FB2 file: the archive holds no .fb2 document"));
}
