#include "organize/fs/NativePath.h"

#include <gtest/gtest.h>

namespace {

// Every name the file system can hold comes back to the same bytes; valid UTF-8 reads as the
// text it spells, and nothing else does.
TEST(NativePath, EveryNameGoesBackToItsOwnBytes)
{
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ASCII", "plain book.epub", true},
        {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.epub", true},
        {"Latin-1", "caf\xe9.epub", false},
        {"a lone continuation byte", "a\x80z", false},
        {"0xFF", "\xff", false},
        {"an overlong slash", "a\xc0\xafz", false},
        {"an encoded surrogate", "\xed\xa0\x80", false},
        {"a sequence cut short at the end", "euro\xe2\x82", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"valid and invalid side by side", "\xc3\xa9\xe9\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = FromNative(c.bytes);
        EXPECT_EQ(Native(text), c.bytes);
        EXPECT_EQ(HasRawBytes(text), !c.utf8);
        if (c.utf8) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes));
        } else {
            EXPECT_NE(Native(QString::fromUtf8(c.bytes)), c.bytes) << "the lossy way names another file";
        }
    }
    // Each byte that is not UTF-8 is one unit of its own: a Latin-1 "é" is U+DCE9.
    EXPECT_EQ(FromNative(QByteArray("caf\xe9")), QStringLiteral("caf") + QChar(0xDCE9));
}

}  // namespace
