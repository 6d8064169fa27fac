// FB2 details from documents written here: in UTF-8 and in legacy code pages (encoded with ICU),
// zipped alone, with a cover, and documents that are damaged or beyond the limits.

#include "EpubBuilder.h"
#include "FormatsTestSupport.h"
#include "formats/Fb2Details.h"

#include <unicode/ucnv.h>

namespace {

// These bytes are only compared with the decoded cover; the test splits them into two base64
// pieces to show decoding across line breaks inside a binary element.
const QByteArray kCover = QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000100000001");

// A whole FB2 book; the declaration names encoding, and the text is encoded in it by the caller.
QString Fb2(const QString& encoding, const QString& titleInfo, const QString& publishInfo = {},
            const QString& binaries = {})
{
    // The four placeholders are filled in one arg call, so a percent sign inside a title is not
    // taken as a further placeholder; the fixed id doc-42 becomes the identifier.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"%1\"?>\n"
               "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
               "<description><title-info>%2</title-info>%3"
               "<document-info><id>doc-42</id></document-info></description>\n"
               "<body><section><p>Text <emphasis>of the</emphasis> book.</p></section></body>%4</FictionBook>\n")
        .arg(encoding, titleInfo, publishInfo, binaries);
}

// Written with Cyrillic text so that every legacy encoding test has characters outside ASCII; the
// sequence gives series and index, and the genre gives the single subject.
const QString kRussianTitleInfo = QStringLiteral(
    "<genre>prose_classic</genre><author><first-name>Лев</first-name><middle-name>Николаевич</middle-name>"
    "<last-name>Толстой</last-name></author><book-title>Война и мир</book-title><lang>ru</lang>"
    "<sequence name=\"Эпопея\" number=\"1\"/>");

// text in the named encoding, as ICU writes it.
QByteArray Encode(const QString& text, const char* encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(U_SUCCESS(status)) << encoding;
    // Four bytes for each UTF-16 unit plus a margin is room enough for any of the encodings used
    // here.
    QByteArray out(text.size() * 4 + 16, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           reinterpret_cast<const UChar*>(text.utf16()),
                                           static_cast<int32_t>(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << encoding;
    ucnv_close(converter);
    // The buffer is cut down to the length ICU reports having written.
    out.resize(length);
    return out;
}

class Fb2DetailsTest : public FormatsTest {
protected:
    // The default name ends in .fb2, so the extension sends the file to the FB2 reader whatever
    // its bytes.
    FormatDetails ReadText(const QByteArray& bytes, const QString& name = QStringLiteral("book.fb2"))
    {
        return ReadFormatDetails(Write(name, bytes));
    }
};

TEST_F(Fb2DetailsTest, ReadsTitleInfoPublishInfoAndTheCover)
{
    const QString titleInfo = kRussianTitleInfo +
        QStringLiteral("<author><nickname>Anonymous Helper</nickname></author>"
                       "<date value=\"1869-01-01\">1869</date><coverpage><image l:href=\"#cover.png\"/></coverpage>");
    const QString publishInfo = QStringLiteral(
        "<publish-info><publisher>Эксмо</publisher><year>2006</year><isbn>5-699-12345-6</isbn></publish-info>");
    // The cover binary comes second, so it is found through the coverpage's l:href "#cover.png"
    // matching its id, not by being first.
    const QString binaries = QStringLiteral("<binary id=\"other.jpg\" content-type=\"image/jpeg\">AAAA</binary>"
                                            "<binary id=\"cover.png\" content-type=\"image/png\">\n%1\n%2\n</binary>")
                                 .arg(QString::fromLatin1(kCover.left(12).toBase64()),
                                      QString::fromLatin1(kCover.mid(12).toBase64()));
    const FormatDetails result = ReadText(Fb2("UTF-8", titleInfo, publishInfo, binaries).toUtf8());
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Fb2);
    EXPECT_EQ(result.details.title, QStringLiteral("Война и мир"));
    // First, middle and last name in that order; a nickname where there is nothing else.
    EXPECT_EQ(result.details.creators, QStringList({QStringLiteral("Лев Николаевич Толстой"), "Anonymous Helper"}));
    EXPECT_EQ(result.details.language, "ru");
    EXPECT_EQ(result.details.series, QStringLiteral("Эпопея"));
    EXPECT_EQ(result.details.seriesIndex, "1");
    EXPECT_EQ(result.details.publisher, QStringLiteral("Эксмо"));
    EXPECT_EQ(result.details.isbn, "5-699-12345-6");
    // The edition's year before the date the work was written.
    EXPECT_EQ(result.details.date, "2006");
    // The identifier comes from document-info's id, not from the ISBN in publish-info.
    EXPECT_EQ(result.details.identifier, "doc-42");
    EXPECT_EQ(result.details.subjects, QStringList{"prose_classic"});
    EXPECT_EQ(result.details.cover, kCover);
}

TEST_F(Fb2DetailsTest, WithoutAnEditionTheDateIsTheWorks)
{
    // No publish-info year here, so the date falls back to title-info.
    const FormatDetails result = ReadText(
        Fb2("UTF-8", "<book-title>T</book-title><date value=\"1869-01-01\">1869</date>").toUtf8());
    ASSERT_TRUE(result.details.ok) << Why(result);
    // The date element's value attribute is taken, not its text "1869".
    EXPECT_EQ(result.details.date, "1869-01-01");
    EXPECT_TRUE(result.details.cover.isEmpty());
}

struct EncodingCase {
    // The declared names vary in case and spelling from ICU's names, so a match that cared about
    // case would fail for WINDOWS-1251 and koi8-r.
    const char* declared;  // as the document declares it
    const char* icuName;   // what the test encodes with
    const char16_t* title;
};

class Fb2EncodingTest : public Fb2DetailsTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(Fb2EncodingTest, LegacyCodePagesAreDecodedAsDeclared)
{
    const EncodingCase& c = GetParam();
    const QString title = QString::fromUtf16(c.title);
    const QString document = Fb2(
        QString::fromLatin1(c.declared),
        QStringLiteral("<author><last-name>%1</last-name></author><book-title>%1</book-title>").arg(title));
    const QByteArray bytes = Encode(document, c.icuName);
    // If the encoded bytes equalled UTF-8, a reader that ignored the declaration and decoded UTF-8
    // would still pass.
    ASSERT_NE(bytes, document.toUtf8()) << "the title must not be the same bytes in UTF-8";
    const FormatDetails result = ReadText(bytes);
    ASSERT_TRUE(result.details.ok) << c.declared << ": " << Why(result);
    EXPECT_EQ(result.details.title, title) << c.declared;
    // An author with only a last name yields that name alone, here equal to the title.
    EXPECT_EQ(result.details.creators, QStringList{title}) << c.declared;
}

INSTANTIATE_TEST_SUITE_P(Encodings, Fb2EncodingTest,
                         ::testing::Values(EncodingCase{"windows-1251", "windows-1251", u"Война и мир"},
                                           EncodingCase{"WINDOWS-1251", "windows-1251", u"Ёлка №5"},
                                           EncodingCase{"koi8-r", "KOI8-R", u"Преступление и наказание"},
                                           EncodingCase{"ISO-8859-2", "ISO-8859-2", u"Żółć łódź"},
                                           EncodingCase{"windows-1250", "windows-1250", u"Příliš žluťoučký kůň"},
                                           EncodingCase{"ISO-8859-1", "ISO-8859-1", u"Même été"},
                                           EncodingCase{"UTF-16", "UTF-16", u"Война и мир"}));

TEST_F(Fb2DetailsTest, AnEncodingThatCannotBeDecodedIsNamed)
{
    // No such encoding; and one of several bytes a character, which no byte table describes.
    for (const char* encoding : {"x-no-such-encoding", "Shift_JIS"}) {
        const FormatDetails result = ReadText(
            Fb2(QString::fromLatin1(encoding), "<book-title>T</book-title>").toUtf8());
        EXPECT_FALSE(result.details.ok) << encoding;
        // Unsupported, and not Damaged: the document may be whole, but it cannot be decoded.
        EXPECT_EQ(result.failure, ReadFailure::Unsupported) << encoding;
        EXPECT_TRUE(result.details.error.contains(QString::fromLatin1(encoding))) << Why(result);
    }
    // A byte the encoding leaves undefined (0xD2 in windows-1253) is refused, not read as a
    // replacement character.
    QByteArray bytes = Encode(Fb2("windows-1253", "<book-title>X</book-title>"), "windows-1253");
    bytes.replace("<book-title>X", "<book-title>\xD2");
    const FormatDetails undefined = ReadText(bytes);
    EXPECT_FALSE(undefined.details.ok);
    // The encoding itself is supported, so an undefined byte in it makes the file Damaged rather
    // than Unsupported.
    EXPECT_EQ(undefined.failure, ReadFailure::Damaged) << Why(undefined);
}

TEST_F(Fb2DetailsTest, AZippedBookIsTheArchivesFirstFb2Document)
{
    const QString path = PathOf(QStringLiteral("book.fb2.zip"));
    const QByteArray cp1251 = Encode(Fb2("windows-1251", kRussianTitleInfo), "windows-1251");
    // readme.txt is skipped and Tolstoy.FB2 matches despite its upper-case extension; being stored
    // before second.fb2, it alone gives the title, decoded from windows-1251 inside the archive.
    fixtures::WriteZip(path,
                       {{"readme.txt", "not the book"},
                        {"Tolstoy.FB2", cp1251},
                        {"second.fb2", Fb2("UTF-8", "<book-title>No</book-title>").toUtf8()}});
    const FormatDetails result = ReadFormatDetails(path);
    ASSERT_TRUE(result.details.ok) << Why(result);
    EXPECT_EQ(result.format, BookFormat::Fb2Zip);
    EXPECT_EQ(result.details.title, QStringLiteral("Война и мир"));

    // Rewriting the same path with no FB2 entry gives NotThisFormat, not an empty success.
    fixtures::WriteZip(path, {{"readme.txt", "no book here"}});
    const FormatDetails empty = ReadFormatDetails(path);
    EXPECT_EQ(empty.failure, ReadFailure::NotThisFormat) << Why(empty);

    fixtures::WriteZip(path, {{"a.fb2", Fb2("UTF-8", kRussianTitleInfo).toUtf8()}});
    CutShort(path, 0.7);
    const FormatDetails cut = ReadFormatDetails(path);
    EXPECT_EQ(cut.failure, ReadFailure::CutShort) << Why(cut);

    // A plain FB2 document named .fb2.zip is refused, since the name sends it to the archive
    // reader.
    const FormatDetails notZip = ReadFormatDetails(
        Write(QStringLiteral("plain.fb2.zip"), Fb2("UTF-8", kRussianTitleInfo).toUtf8()));
    EXPECT_EQ(notZip.failure, ReadFailure::NotThisFormat) << Why(notZip);
}

TEST_F(Fb2DetailsTest, AFileCutShortInItsDescriptionSaysSo)
{
    const QByteArray whole = Fb2("UTF-8", kRussianTitleInfo).toUtf8();
    for (const QByteArray& cut :
         {whole.left(whole.indexOf("</title-info>")), whole.left(whole.indexOf("<lang>") + 3)}) {
        const FormatDetails result = ReadText(cut);
        EXPECT_FALSE(result.details.ok);
        EXPECT_EQ(result.failure, ReadFailure::CutShort) << Why(result);
    }
}

TEST_F(Fb2DetailsTest, ADocumentThatIsNoFb2IsToldApart)
{
    for (const QByteArray& bytes :
         {QByteArray("<?xml version=\"1.0\"?><html><body/></html>"), QByteArray("%PDF-1.7"), QByteArray()}) {
        const FormatDetails result = ReadText(bytes);
        EXPECT_FALSE(result.details.ok);
        EXPECT_EQ(result.failure, ReadFailure::NotThisFormat) << Why(result);
    }
}

TEST_F(Fb2DetailsTest, DocumentsBeyondTheXmlLimitsAreRefused)
{
    // Entities that expand a thousandfold at each level.
    QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    QByteArray previous = "a";
    for (const char* name : {"b", "c", "d", "e", "f"}) {
        // Each of the five entities b to f refers to the one before it 30 times, so &f; stands for
        // 30^5 = 24,300,000 copies of a's text.
        laughs += QByteArray("<!ENTITY ") + name + " \"" + QByteArray("&" + previous + ";").repeated(30) + "\">";
        previous = name;
    }
    laughs +=
        "]><FictionBook><description><title-info><book-title>&f;</book-title></title-info></description></FictionBook>";
    const FormatDetails expanded = ReadText(laughs);
    EXPECT_FALSE(expanded.details.ok);
    // The expansion is refused as Damaged instead of being built in memory.
    EXPECT_EQ(expanded.failure, ReadFailure::Damaged) << Why(expanded);

    // Elements nested deeper than any book.
    const QByteArray deep = "<FictionBook><description>" + QByteArray("<p>").repeated(300'000) +
        "</description></FictionBook>";
    const FormatDetails nested = ReadText(deep);
    EXPECT_FALSE(nested.details.ok);
    EXPECT_TRUE(nested.details.error.contains("nest too deeply")) << Why(nested);

    // No external entity is ever loaded: the title stays empty rather than holding a file.
    const QString secret = Write(QStringLiteral("secret.txt"), "SECRET");
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY x SYSTEM \"file://" +
        secret.toUtf8() +
        "\">]><FictionBook><description><title-info><book-title>&x;</book-title></title-info></description></FictionBook>";
    const FormatDetails loaded = ReadText(external);
    // Only the title is checked: the document may be read or refused, as long as the file's
    // contents never reach the details.
    EXPECT_FALSE(loaded.details.title.contains("SECRET"));
}

}  // namespace
