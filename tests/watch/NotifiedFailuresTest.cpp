// The failures a watch has told of, kept across its restarts: told again only once the file
// changed, and the list no longer than the failures that still stand.

#include "TestSupport.h"

#include "watch/NotifiedFailures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test keeps its list in a fresh temporary folder. The state folders of listPath do not exist
// there yet, so the first successful Save has created them.
class NotifiedFailuresTest : public ::testing::Test {
protected:
    QString Bad(const QString& name, const QByteArray& content = "no book")
    {
        const QString path = dir.filePath(name);
        WriteFile(path, content);
        return path;
    }
    static FileIdentity IdentityOf(const QString& path)
    {
        // Stats the file as it is now, so a rewritten file gives an identity that can differ from
        // the one noted.
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return FileIdentity::Of(st);
    }
    // The list as a watch started now would have it.
    NotifiedFailures Reloaded() const
    {
        // A new object loaded from disk, as a watch would have after a restart.
        NotifiedFailures told(listPath);
        told.Load();
        return told;
    }

    QTemporaryDir dir;
    QString listPath = dir.filePath(QStringLiteral("state/Varnok/watch-failures.jsonl"));
};

TEST_F(NotifiedFailuresTest, AFailureToldIsStillToldAfterARestartWhileTheFileStaysAsItWas)
{
    const QString first = Bad("first.epub");
    const QString second = Bad("second.epub");
    {
        NotifiedFailures told(listPath);
        told.Load();
        // Before any Note, nothing counts as told.
        EXPECT_FALSE(told.Told(first, IdentityOf(first)));
        told.Note(first, IdentityOf(first));
        told.Note(second, IdentityOf(second));
        EXPECT_TRUE(told.Told(first, IdentityOf(first)));
        ASSERT_TRUE(told.Save());
    }
    const NotifiedFailures told = Reloaded();
    EXPECT_TRUE(told.Told(first, IdentityOf(first)));
    EXPECT_TRUE(told.Told(second, IdentityOf(second)));
    // Only the user may read it: it names the user's files.
    EXPECT_EQ(QFileInfo(listPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(NotifiedFailuresTest, AChangedOrRemovedFileIsNewsAgainAndLeavesTheList)
{
    const QString changed = Bad("changed.epub");
    const QString removed = Bad("removed.epub");
    const QString kept = Bad("kept.epub");
    {
        NotifiedFailures told(listPath);
        // Note is used here without Load; the list starts empty.
        for (const QString& path : {changed, removed, kept}) told.Note(path, IdentityOf(path));
        ASSERT_TRUE(told.Save());
    }
    // File times tick every few milliseconds: the change must be seen as one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteFile(changed, "still no book, but another");
    ASSERT_TRUE(QFile::remove(removed));

    NotifiedFailures told = Reloaded();
    EXPECT_FALSE(told.Told(changed, IdentityOf(changed)));
    EXPECT_TRUE(told.Told(kept, IdentityOf(kept)));
    // After the reload only kept is still listed: changed has a new identity and removed has no
    // file. The saved list then holds that one line.
    EXPECT_EQ(told.Size(), 1);
    ASSERT_TRUE(told.Save());
    EXPECT_EQ(ReadFile(listPath).count('\n'), 1) << ReadFile(listPath).toStdString();
}

TEST_F(NotifiedFailuresTest, ABookFiledIsForgottenSoThatItsNextFailureIsNews)
{
    const QString book = Bad("later.epub");
    {
        NotifiedFailures told(listPath);
        told.Note(book, IdentityOf(book));
        ASSERT_TRUE(told.Save());
        // Forget after a Save drops the entry, and the second Save writes the list without it, so
        // a reload does not know the book either.
        told.Forget(book);
        EXPECT_FALSE(told.Told(book, IdentityOf(book)));
        ASSERT_TRUE(told.Save());
    }
    EXPECT_FALSE(Reloaded().Told(book, IdentityOf(book)));
}

TEST_F(NotifiedFailuresTest, NothingIsWrittenWhileNothingWasTold)
{
    NotifiedFailures told(listPath);
    told.Load();
    // Save with nothing noted succeeds without creating the file.
    EXPECT_TRUE(told.Save());
    EXPECT_FALSE(QFileInfo::exists(listPath));
}

TEST_F(NotifiedFailuresTest, ALineThatIsNotOneOfOursIsDropped)
{
    const QString book = Bad("odd.epub");
    {
        NotifiedFailures told(listPath);
        told.Note(book, IdentityOf(book));
        ASSERT_TRUE(told.Save());
    }
    // Appends a line that is not JSON and a JSON line with only a path. The reload keeps only the
    // book's own entry.
    WriteFile(listPath, ReadFile(listPath) + "not json\n{\"path\":\"/x\"}\n");
    NotifiedFailures told = Reloaded();
    EXPECT_TRUE(told.Told(book, IdentityOf(book)));
    EXPECT_EQ(told.Size(), 1);
}

}  // namespace
