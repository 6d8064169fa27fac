/*
 * Checks how stored bytes are turned into text and back: a byte-order mark decides first, then
 * valid UTF-8, and anything else is read as Windows-1250. Each case is decoded, then encoded again
 * with the encoding that was detected, and it must give back the original bytes.
 */
#include "settings/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, DetectsByteOrderMarksThenUtf8ThenCodePage)
{
    // Empty input counts as UTF-8. A cut-off UTF-8 mark is not valid UTF-8, so it falls to the
    // code page.
    const struct {
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"", TextEncoding::Utf8, ""},
        {"plain ascii", TextEncoding::Utf8, "plain ascii"},
        {"K\xC3\xB6nyv \xC5\x91", TextEncoding::Utf8, "Könyv ő"},
        {"\xEF\xBB\xBFK\xC3\xB6nyv", TextEncoding::Utf8Bom, "Könyv"},
        {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, ""},
        {QByteArray("\xFF\xFEK\0\xF6\0", 6), TextEncoding::Utf16LE, "Kö"},
        {QByteArray("\xFE\xFF\0K\0\xF6", 6), TextEncoding::Utf16BE, "Kö"},
        {"K\xF6nyv \xF5\xFB \xD5\xDB \x8A\x9A \x80", TextEncoding::Windows1250, "Könyv őű ŐŰ Šš €"},
        {"\xEF\xBB", TextEncoding::Windows1250, "\u010F\u00BB"},
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.bytes.toStdString();
        EXPECT_EQ(decoded.text, c.text) << c.bytes.toStdString();
        EXPECT_EQ(EncodeText(decoded.text, decoded.encoding), c.bytes) << c.bytes.toStdString();
    }
}

TEST(TextEncodingTest, CodePageBytesSurviveARoundTripEvenWhereUndefined)
{
    QByteArray all;
    // Every byte value except zero, so code-page bytes with no defined character are included;
    // they must still round-trip exactly.
    for (int b = 1; b < 256; ++b) all.append(static_cast<char>(b));
    const DecodedText decoded = DecodeText(all);
    ASSERT_EQ(decoded.encoding, TextEncoding::Windows1250);
    EXPECT_TRUE(CanEncode(decoded.text, TextEncoding::Windows1250));
    EXPECT_EQ(EncodeText(decoded.text, TextEncoding::Windows1250), all);
}

TEST(TextEncodingTest, OnlyTheCodePageCanFailToHoldAText)
{
    const QString text = "Könyv ő \u65E5 \U0001F600";
    for (const TextEncoding enc :
         {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        EXPECT_TRUE(CanEncode(text, enc));
        const DecodedText back = DecodeText(EncodeText(text, enc));
        EXPECT_EQ(back.text, text);
        EXPECT_EQ(back.encoding, enc);
    }
    // The code page cannot hold the CJK character or the emoji, while the other four encodings
    // hold any text.
    EXPECT_FALSE(CanEncode(text, TextEncoding::Windows1250));
    EXPECT_TRUE(CanEncode("Könyv ő Š €", TextEncoding::Windows1250));
}

}  // namespace
