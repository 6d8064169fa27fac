// ComicInfo.xml, and how a comic's pages are told apart and ordered; shared by the CBZ and CBR
// readers.

#include "formats/ComicDetails.h"

#include "formats/XmlStream.h"

#include <QCollator>
#include <QFileInfo>
#include <string>

namespace formats {

namespace {

// ComicInfo is flat: the fields are children of the root, each a run of text.
class ComicInfoHandler final : public XmlEventHandler {
public:
    void SetStream(XmlStream* stream) { m_stream = stream; }

    void StartElement(const XmlName& name, const XmlAttributes&) override
    {
        m_text.clear();
        m_field = m_stream->Depth() == 2 ? std::string(name.local) : std::string();
    }

    void EndElement(const XmlName&) override
    {
        if (!m_field.empty()) {
            const QString value = QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size())).simplified();
            if (!value.isEmpty()) m_values.emplace_back(std::move(m_field), value);
        }
        m_field.clear();
        m_text.clear();
    }

    void Text(std::string_view text) override
    {
        if (m_field.empty()) return;
        m_stream->Keep(text.size());
        m_text.append(text);
    }

    // The first value of the field, or empty. Field names are compared exactly, as the schema
    // writes them.
    QString Value(std::string_view field) const
    {
        for (const auto& [name, value] : m_values)
            if (name == field) return value;
        return QString();
    }

private:
    XmlStream* m_stream = nullptr;
    std::string m_field;
    std::string m_text;
    std::vector<std::pair<std::string, QString>> m_values;
};

// Writer and the other credit fields list several people separated by commas.
QStringList People(const QString& list)
{
    QStringList people;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString person = part.simplified();
        if (!person.isEmpty()) people << person;
    }
    return people;
}

// "2019", "2019-03" or "2019-03-07", as far as the fields go; a month or day that is not a number
// in range ends the date there.
QString ComicDate(const QString& year, const QString& month, const QString& day)
{
    bool ok = false;
    const int y = year.toInt(&ok);
    if (!ok || y <= 0 || y > 9999) return QString();
    QString date = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    const int m = month.toInt(&ok);
    if (!ok || m < 1 || m > 12) return date;
    date += QStringLiteral("-%1").arg(m, 2, 10, QLatin1Char('0'));
    const int d = day.toInt(&ok);
    if (!ok || d < 1 || d > 31) return date;
    return date + QStringLiteral("-%1").arg(d, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool ReadComicInfo(const QByteArray& document, BookDetails& details)
{
    ComicInfoHandler handler;
    XmlStream stream(handler, XmlStream::Namespaces::AsWritten);
    handler.SetStream(&stream);
    try {
        stream.Parse(document.constData(), static_cast<std::size_t>(document.size()));
    } catch (const std::exception& error) {
        details.error = QStringLiteral("the comic's ComicInfo.xml cannot be read: ") + QString::fromUtf8(error.what());
        return false;
    }
    details.title = handler.Value("Title");
    details.series = handler.Value("Series");
    details.seriesIndex = handler.Value("Number");
    details.creators = People(handler.Value("Writer"));
    details.language = handler.Value("LanguageISO");
    details.publisher = handler.Value("Publisher");
    details.date = ComicDate(handler.Value("Year"), handler.Value("Month"), handler.Value("Day"));
    details.identifier = handler.Value("GTIN");
    for (const QString& genre : handler.Value("Genre").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString subject = genre.simplified(); !subject.isEmpty()) details.subjects << subject;
    return true;
}

bool IsPageImage(const QString& name)
{
    const QFileInfo info(name);
    if (info.fileName().startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("__MACOSX/"))) return false;
    static const QStringList kImages{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
                                     QStringLiteral("avif"), QStringLiteral("jxl")};
    return kImages.contains(info.suffix(), Qt::CaseInsensitive);
}

qsizetype FirstInNameOrder(const QStringList& names)
{
    // The C locale's collator compares code units alone, without numbers; any real locale's compares
    // digits as numbers, and a comic's page names are digits and ASCII.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    qsizetype first = 0;
    for (qsizetype i = 1; i < names.size(); ++i)
        if (collator.compare(names[i], names[first]) < 0) first = i;
    return first;
}

}  // namespace formats
