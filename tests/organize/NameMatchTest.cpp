// One author, one folder: names that differ only in letter case or Unicode form are one name,
// for folder levels and for target files, in copy and move mode, and a dry run says the same.

#include "organize/pass/OrganizePass.h"
#include "organize/pass/TargetFolders.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kNfc = QStringLiteral("G\u00e1rdonyi G\u00e9za");    // composed
const QString kNfd = QStringLiteral("Ga\u0301rdonyi Ge\u0301za");  // combining accents
const QString kCaps = QStringLiteral("G\u00c1RDONYI G\u00c9ZA");
const QString kHuNfc = QStringLiteral("K\u0151m\u0171ves Kelemen");      // ő, ű
const QString kHuNfd = QStringLiteral("Ko\u030bmu\u030bves Kelemen");    // o, u + double acute
const QString kLookAlike = QStringLiteral("K\u00f5m\u00fcves Kelemen");  // õ, ü: another name

struct Case {
    const char* what;
    QStringList onDisk;  // below the output folder; ending in "/" = folder, else a file
    QString creator;     // the book's author, which is its folder level
    QString title;
    Outcome outcome;
    QString target;         // expected target below the output folder (empty for outcome 4)
    QStringList treeAfter;  // what the output folder then holds
};

class NameMatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QTemporaryDir m_dir;
};

TEST_F(NameMatchTest, ANameEqualAfterNfcAndCaseFoldingIsTheExistingEntry)
{
    const Case cases[] = {
        {"capitals find the folder",
         {kNfc + "/"},
         kCaps,
         "Egri csillagok",
         Outcome::Done,
         kNfc + "/" + kCaps + " - Egri csillagok.epub",
         {kNfc, kNfc + "/" + kCaps + " - Egri csillagok.epub"}},
        {"combining accents find the folder",
         {kNfc + "/"},
         kNfd,
         "Egri csillagok",
         Outcome::Done,
         kNfc + "/" + kNfd + " - Egri csillagok.epub",
         {kNfc, kNfc + "/" + kNfd + " - Egri csillagok.epub"}},
        {"composed letters find a folder written with combining accents",
         {kHuNfd + "/"},
         kHuNfc,
         "Ballada",
         Outcome::Done,
         kHuNfd + "/" + kHuNfc + " - Ballada.epub",
         {kHuNfd, kHuNfd + "/" + kHuNfc + " - Ballada.epub"}},
        {"a name that only looks alike stays apart",
         {kHuNfc + "/"},
         kLookAlike,
         "Ballada",
         Outcome::Done,
         kLookAlike + "/" + kLookAlike + " - Ballada.epub",
         {kHuNfc, kLookAlike, kLookAlike + "/" + kLookAlike + " - Ballada.epub"}},
        {"no match: the folder is made as the book spells it",
         {},
         kCaps,
         "Egri csillagok",
         Outcome::Done,
         kCaps + "/" + kCaps + " - Egri csillagok.epub",
         {kCaps, kCaps + "/" + kCaps + " - Egri csillagok.epub"}},
        {"a file in the way of the folder level", {kNfc}, kCaps, "Egri csillagok", Outcome::Unreadable, {}, {kNfc}},
        // The row names the file that is there, as it is spelt on disk.
        {"a target differing only in case and form exists",
         {kNfc + "/" + kNfc + " - Egri csillagok.epub"},
         kCaps,
         "EGRI CSILLAGOK",
         Outcome::TargetExists,
         kNfc + "/" + kNfc + " - Egri csillagok.epub",
         {kNfc, kNfc + "/" + kNfc + " - Egri csillagok.epub"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const bool move : {false, true}) {
            for (const bool dryRun : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.what << (move ? ", move" : ", copy") << (dryRun ? ", dry" : ""));
                const QString base = m_dir.filePath(QString::number(++round)) + QLatin1Char('/');
                const QString out = base + QStringLiteral("out/");
                QDir().mkpath(out);
                for (const QString& entry : c.onDisk) {
                    if (entry.endsWith(QLatin1Char('/')))
                        QDir().mkpath(out + entry);
                    else {
                        QDir().mkpath(QFileInfo(out + entry).path());
                        WriteFile(out + entry, "on disk before");
                    }
                }
                fixtures::BookSpec spec;
                spec.creator = c.creator;
                spec.title = c.title;
                const QString book = base + QStringLiteral("book.epub");
                fixtures::WriteBook(book, spec);
                const QStringList before = TreeOf(out);

                OrganizePass pass(out, true);
                pass.SetDryRun(dryRun);
                OrganizeOptions options;
                options.Move = move;
                const RowResult result = pass.OrganizeFile(book, options);
                EXPECT_EQ(result.outcome, c.outcome);
                if (c.outcome != Outcome::Unreadable) {
                    EXPECT_EQ(result.target, out + c.target);
                    EXPECT_EQ(result.display, out + c.target);
                }
                QStringList after = c.treeAfter;
                after.sort();
                EXPECT_EQ(TreeOf(out), dryRun ? before : after);
                EXPECT_EQ(Exists(book), dryRun || !move || c.outcome != Outcome::Done);
            }
        }
    }
}

TEST_F(NameMatchTest, TwoRowsWhoseTargetsDifferOnlyInCaseFileOneBook)
{
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry" : "real");
        const QString base = m_dir.filePath(dryRun ? QStringLiteral("dry") : QStringLiteral("real")) + QLatin1Char('/');
        const QString out = base + QStringLiteral("out/");
        QDir().mkpath(out);
        const QString first = base + QStringLiteral("1.epub"), second = base + QStringLiteral("2.epub");
        fixtures::BookSpec spec;
        spec.creator = kNfc;
        spec.title = QStringLiteral("Egri csillagok");
        fixtures::WriteBook(first, spec);
        spec.creator = kCaps;
        spec.title = QStringLiteral("EGRI CSILLAGOK");
        fixtures::WriteBook(second, spec);

        OrganizePass pass(out, true);
        pass.SetDryRun(dryRun);
        const OrganizeOptions options;
        EXPECT_EQ(pass.OrganizeFile(first, options).outcome, Outcome::Done);
        const RowResult again = pass.OrganizeFile(second, options);
        EXPECT_EQ(again.outcome, Outcome::TargetExists);
        // The row names the file the earlier row filed (or would file).
        EXPECT_EQ(again.target, out + kNfc + "/" + kNfc + " - Egri csillagok.epub");
        EXPECT_EQ(again.display, again.target);
        if (!dryRun) {
            EXPECT_EQ(TreeOf(out), (QStringList{kNfc, kNfc + "/" + kNfc + " - Egri csillagok.epub"}));
        }
    }
}

// Names that fold to one key stand for each other while any of them is there: removing one hands
// the key to another, and only removing the last frees it.
TEST_F(NameMatchTest, RemovingOneOfSeveralFoldedSpellingsKeepsTheOthersFound)
{
    const QString folder = m_dir.path() + QLatin1Char('/');
    const QStringList spellings{kNfc, kNfd, kCaps};
    for (const QString& name : spellings) WriteFile(folder + name, "x");

    TargetFolders folders;
    QStringList left = spellings;
    for (const QString& removed : spellings) {
        SCOPED_TRACE(removed.toStdString());
        EXPECT_EQ(folders.Find(folder, kHuNfc).kind, TargetFolders::Kind::Nothing);
        const TargetFolders::Entry found = folders.Find(folder, QStringLiteral("g\u00e1rdonyi g\u00e9za"));
        EXPECT_EQ(found.kind, TargetFolders::Kind::File);
        EXPECT_TRUE(left.contains(found.name)) << found.name.toStdString();
        folders.Removed(folder + removed);
        left.removeOne(removed);
    }
    EXPECT_EQ(folders.Find(folder, QStringLiteral("g\u00e1rdonyi g\u00e9za")).kind, TargetFolders::Kind::Nothing);
    // A name added again takes the key back.
    folders.AddedFile(folder + kNfd);
    EXPECT_EQ(folders.Find(folder, kCaps).name, kNfd);
}

}  // namespace
