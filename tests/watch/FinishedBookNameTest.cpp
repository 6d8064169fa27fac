// The names a watched folder's book may have once it is complete: every book format's, never a
// hidden one, nor one that a browser or a download tool gives a download until it is done.

#include "watch/FolderWatch.h"

#include <gtest/gtest.h>

namespace {

TEST(FinishedBookName, IsABookFormatsNameThatIsNeitherHiddenNorADownloadsOwn)
{
    const std::pair<const char*, bool> cases[] = {
        {"book.epub", true},
        {"BOOK.EPUB", true},
        {"scan.pdf", true},
        {"emma.mobi", true},
        {"emma.prc", true},
        {"emma.azw", true},
        {"emma.AZW3", true},
        {"war.fb2", true},
        {"war.fb2.zip", true},
        {"night.cbz", true},
        {"night.CBR", true},
        {"\xff\xfe not UTF-8.pdf", true},
        {".pdf", false},
        {".hidden.pdf", false},
        {"scan.pdf.part", false},
        {"scan.pdf.crdownload", false},
        {"war.fb2.zip.download", false},
        {"night.cbz.tmp", false},
        {"war.zip", false},
        {"notes.txt", false},
        {"book.epub.bak", false},
    };
    for (const auto& [name, finished] : cases) EXPECT_EQ(IsFinishedBookName(QByteArray(name)), finished) << name;
}

}  // namespace
