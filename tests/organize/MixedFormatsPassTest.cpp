// Passes over a folder that holds books of every format: each book is read by its own format's
// reader and filed by the rules of an EPUB book under its own extension, the same book in several
// formats lands side by side under one name, a book that cannot be read is outcome 4 with the
// reader's reason while the pass goes on, and the dry run, the journal and undo know all of them.

#include "organize/fs/FolderSearch.h"
#include "organize/pass/OrganizePass.h"

#include "FormatBooks.h"
#include "RecordingRows.h"
#include "TestSupport.h"
#include "UndoTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

using namespace testsupport;
using namespace undotest;

namespace {

struct Shelved {
    const char* source;  // below in/
    fixtures::AnyBook book;
    const char* target;  // below out/, with the author level and "Creator - Title" names
};

const fixtures::AnyBook kDune{QStringLiteral("Dune"), QStringLiteral("Frank Herbert"), QStringLiteral("en"), {}};
const fixtures::AnyBook kEmma{QStringLiteral("Emma"), QStringLiteral("Jane Austen"), QStringLiteral("en"), {}};
const fixtures::AnyBook kWar{
    QStringLiteral("Háború és béke"), QStringLiteral("Lev Tolsztoj"), QStringLiteral("hu"), {}};
const fixtures::AnyBook kNight{QStringLiteral("The Long Night"), QStringLiteral("Jane Roe"), QStringLiteral("en"),
                               QStringLiteral("Night Watch")};

const Shelved kShelf[] = {
    {"dune.epub", kDune, "Frank Herbert/Frank Herbert - Dune.epub"},
    {"dune.pdf", kDune, "Frank Herbert/Frank Herbert - Dune.pdf"},
    // A scanned PDF names no title: its file name, without the extension, stands for it.
    {"sub/Dune Messiah scan.PDF",
     {QString(), QStringLiteral("Frank Herbert"), QString(), {}},
     "Frank Herbert/Frank Herbert - Dune Messiah scan.PDF"},
    {"emma.mobi", kEmma, "Jane Austen/Jane Austen - Emma.mobi"},
    {"emma.azw3", kEmma, "Jane Austen/Jane Austen - Emma.azw3"},
    {"emma.azw", kEmma, "Jane Austen/Jane Austen - Emma.azw"},
    {"war.fb2", kWar, "Lev Tolsztoj/Lev Tolsztoj - Háború és béke.fb2"},
    // Both parts of the extension stay.
    {"sub/war.FB2.zip", kWar, "Lev Tolsztoj/Lev Tolsztoj - Háború és béke.FB2.zip"},
    {"night.cbz", kNight, "Jane Roe/Jane Roe - The Long Night.cbz"},
    {"sub/night.cbr", kNight, "Jane Roe/Jane Roe - The Long Night.cbr"},
};

class MixedFormatsPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Ok());
        for (const Shelved& shelved : kShelf) Write(shelved.source, shelved.book);
        // Not books at all: never listed.
        WriteFile(In("notes.txt"), "notes");
        WriteFile(In("dune.pdf.part"), "half a download");
    }
    QString In(const QString& relative) const { return m_library.Path(QStringLiteral("in/") + relative); }
    void Write(const QString& relative, const fixtures::AnyBook& book) const
    {
        QDir().mkpath(QFileInfo(In(relative)).path());
        fixtures::WriteAnyBook(In(relative), book);
    }
    // The books the folder search finds in in/, as a pass lists them.
    QStringList Listed() const
    {
        FolderSearch search;
        QStringList rows;
        EXPECT_TRUE(
            FindBooks(search, m_library.Path(QStringLiteral("in")), [&](const QString& book) { rows << book; }));
        return rows;
    }
    // A pass over rows; each row's result by its source below in/.
    std::map<QString, RowResult> Pass(const QStringList& rows, bool move, bool dryRun, bool english = true) const
    {
        OrganizeOptions options;
        options.Move = move;
        RecordingRows host(rows, options);
        OrganizePass pass(m_library.Out(), english);
        pass.SetJournalFolder(m_library.Journals());
        pass.SetDryRun(dryRun);
        pass.Run(host);
        std::map<QString, RowResult> results;
        for (const RowResult& result : host.done) results[result.source.mid(In(QString()).size())] = result;
        return results;
    }

    Library m_library;
};

TEST_F(MixedFormatsPass, EveryFormatIsFiledUnderItsOwnExtensionForetoldByTheDryRunAndTakenBackByUndo)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QStringList rows = Listed();
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(kShelf))) << rows.join(QLatin1Char('\n')).toStdString();
        const Tree before = m_library.Snapshot();

        const std::map<QString, RowResult> foretold = Pass(rows, move, true);
        EXPECT_EQ(m_library.Snapshot(), before) << "a dry run changes nothing";
        const std::map<QString, RowResult> filed = Pass(rows, move, false);
        for (const Shelved& shelved : kShelf) {
            SCOPED_TRACE(shelved.source);
            const QString source = QLatin1String(shelved.source);
            const QString target = m_library.Out() + QLatin1Char('/') + QString::fromUtf8(shelved.target);
            ASSERT_EQ(filed.count(source), 1u);
            EXPECT_EQ(filed.at(source).outcome, Outcome::Done) << filed.at(source).detail.toStdString();
            EXPECT_EQ(filed.at(source).target, target);
            EXPECT_EQ(foretold.at(source).outcome, filed.at(source).outcome);
            EXPECT_EQ(foretold.at(source).target, filed.at(source).target);
            EXPECT_EQ(ReadFile(target), before.value(QStringLiteral("in/") + source)) << "the book's own bytes";
            EXPECT_EQ(Exists(In(source)), !move);
        }

        QList<UndoRow> undone;
        const UndoSummary summary = m_library.Undo(&undone);
        EXPECT_EQ(summary.takenBack, static_cast<int>(std::size(kShelf)));
        Tree after = m_library.Snapshot();
        after.remove(QStringLiteral("out"));  // the output folder itself was there before the pass
        Tree expected = before;
        expected.remove(QStringLiteral("out"));
        EXPECT_EQ(after, expected) << Describe(after);
    }
}

TEST_F(MixedFormatsPass, ABookThatCannotBeReadIsOutcomeFourWithTheReadersReasonAndThePassGoesOn)
{
    fixtures::WriteLockedPdf(In("locked.pdf"));
    WriteFile(In("broken.mobi"), QByteArray(200, 'x'));
    // A whole FB2 book that lost its second half.
    Write(QStringLiteral("torn.fb2"), kWar);
    const QByteArray whole = ReadFile(In("torn.fb2"));
    WriteFile(In("torn.fb2"), whole.left(whole.size() / 2));
    const struct {
        const char* source;
        bool english;
        QString detail;
    } cases[] = {
        {"locked.pdf", true, QStringLiteral("the book is protected by a password")},
        {"locked.pdf", false, QStringLiteral("a könyv jelszóval védett, jelszó nélkül nem olvasható")},
        // Anything else is said in the reader's own words, as for an EPUB book.
        {"broken.mobi", true, QStringLiteral("not a MOBI file")},
        {"torn.fb2", false, QStringLiteral("the file is cut short")},
    };
    const QStringList rows = Listed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        for (const bool dryRun : {true, false}) {
            const std::map<QString, RowResult> results = Pass(rows, false, dryRun, c.english);
            const RowResult& row = results.at(QLatin1String(c.source));
            EXPECT_EQ(row.outcome, Outcome::Unreadable);
            EXPECT_EQ(row.detail, c.detail);
            // The status names no format it is not.
            EXPECT_EQ(row.status,
                      c.english ? QStringLiteral("Book reading error, probably a faulty file")
                                : QStringLiteral("Könyv olvasási hiba, valószínűleg hibás fájl"));
            EXPECT_FALSE(row.displaySet);
            // The rows after it were filed (or found filed by the pass before).
            EXPECT_EQ(results.size(), static_cast<std::size_t>(rows.size()));
            for (const Shelved& shelved : kShelf) {
                const Outcome outcome = results.at(QLatin1String(shelved.source)).outcome;
                EXPECT_TRUE(outcome == Outcome::Done || outcome == Outcome::TargetExists) << shelved.source;
            }
        }
    }
    EXPECT_FALSE(Exists(m_library.Out() + QStringLiteral("/Locked")));
}

TEST_F(MixedFormatsPass, RenameModesAndEditsWorkOnEveryFormat)
{
    const struct {
        RenameMode rename;
        MetaEdits edits;
        const char* pdf;   // where dune.pdf goes, below out/
        const char* fb2z;  // where sub/war.FB2.zip goes
    } cases[] = {
        {RenameMode::TitleCreator,
         {},
         "Frank Herbert/Dune - Frank Herbert.pdf",
         "Lev Tolsztoj/Háború és béke - Lev Tolsztoj.FB2.zip"},
        {RenameMode::Keep, {}, "Frank Herbert/dune.pdf", "Lev Tolsztoj/war.FB2.zip"},
        {RenameMode::CreatorTitle, MetaEdits{QStringLiteral("Edited"), QStringLiteral("Someone"), {}, {}},
         "Someone/Someone - Edited.pdf", "Someone/Someone - Edited.FB2.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        OrganizePass pass(out.path(), true);
        pass.SetJournalFolder(m_library.Journals());
        OrganizeOptions options;
        options.Rename = c.rename;
        const RowResult pdf = pass.OrganizeFile(In("dune.pdf"), options, c.edits);
        const RowResult fb2z = pass.OrganizeFile(In("sub/war.FB2.zip"), options, c.edits);
        EXPECT_EQ(pdf.outcome, Outcome::Done) << pdf.detail.toStdString();
        EXPECT_EQ(fb2z.outcome, Outcome::Done) << fb2z.detail.toStdString();
        EXPECT_EQ(pdf.target, out.filePath(QString::fromUtf8(c.pdf)));
        EXPECT_EQ(fb2z.target, out.filePath(QString::fromUtf8(c.fb2z)));
        EXPECT_TRUE(Exists(out.filePath(QString::fromUtf8(c.pdf))));
        EXPECT_TRUE(Exists(out.filePath(QString::fromUtf8(c.fb2z))));
    }
}

}  // namespace
