// Values set by the user before a book is filed: the preview and the pass both file the book under
// them, through the same target rules as the book's own values, the book file stays byte for byte
// what it was, and the journal says which values each book was filed under.

#include "organize/journal/JournalFile.h"
#include "organize/pass/OrganizePass.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vector>

using namespace testsupport;

namespace {

// The book to write, the edits set on its row, and the path it is expected to be filed under.
struct EditedRow {
    fixtures::BookSpec book;
    MetaEdits edits;
    QString target;  // relative to the output folder; empty: the row must not be filed
};

// Feeds rows to OrganizePass::Run, which asks for each row's path, edits and the shared options.
// It gets results back through RowDone; StopRequested is always false, so the pass never stops
// early. The test reads results[i] as the result for row i, so it expects RowDone to be called in
// row order.
class EditedRows : public OrganizeHost {
public:
    QStringList paths;
    std::vector<MetaEdits> edits;
    OrganizeOptions options;
    std::vector<RowResult> results;

    int RowCount() const override { return static_cast<int>(paths.size()); }
    std::optional<QString> RowPath(int row) const override { return paths.at(row); }
    OrganizeOptions Options() const override { return options; }
    // at() throws if there are more rows than edits; the test pushes one edit for each path so the
    // two lists stay in step.
    MetaEdits RowEdits(int row) const override { return edits.at(static_cast<size_t>(row)); }
    bool StopRequested() const override { return false; }
    void RowDone(int, const RowResult& result) override { results.push_back(result); }
};

// Defaults to English and to no series, so a case only spells out what it changes.
fixtures::BookSpec Spec(const QString& title, const QString& creator, const QString& language = QStringLiteral("en"),
                        const QString& series = {})
{
    fixtures::BookSpec spec;
    spec.title = title;
    spec.creator = creator;
    spec.language = language;
    spec.series = series;
    return spec;
}

// Turns on the folder levels one by one. Author and title give "Herbert/Dune/Herbert - Dune.epub";
// the default options used by the {} cases give "Author/Author - Title.epub".
OrganizeOptions Levels(bool language, bool author, bool series, bool title)
{
    OrganizeOptions options;
    options.LanguageLevel = language;
    options.AuthorLevel = author;
    options.SeriesLevel = series;
    options.TitleLevel = title;
    return options;
}

TEST(MetaEditsPass, PreviewAndPassFileEachBookUnderItsEditedValues)
{
    // Edits are given as title, author, language, series. A {} slot leaves that value as the book
    // has it. QString() in the series slot instead sets the series to empty, so "Whipping Star" is
    // filed with no series folder despite its "Wrong" series.
    const QString kDune = QStringLiteral("Dune");
    const struct {
        const char* what;
        OrganizeOptions options;
        std::vector<EditedRow> rows;
    } cases[] = {
        {"one row: an author in capitals written properly",
         {},
         {{Spec(kDune, QStringLiteral("HERBERT, FRANK")),
           {{}, QStringLiteral("Frank Herbert"), {}, {}},
           QStringLiteral("Frank Herbert/Frank Herbert - Dune.epub")}}},
        {"several rows, each with its own edits, and one left as the book says",
         Levels(false, true, false, true),
         {{Spec(QStringLiteral("Dűne"), QStringLiteral("Herbert")),
           {kDune, {}, {}, {}},
           QStringLiteral("Herbert/Dune/Herbert - Dune.epub")},
          {Spec(QStringLiteral("Messiah"), QStringLiteral("Publisher Ltd, 1 Main St")),
           {QStringLiteral("Dune Messiah"), QStringLiteral("Herbert"), {}, {}},
           QStringLiteral("Herbert/Dune Messiah/Herbert - Dune Messiah.epub")},
          {Spec(QStringLiteral("Children of Dune"), QStringLiteral("Herbert")),
           {},
           QStringLiteral("Herbert/Children of Dune/Herbert - Children of Dune.epub")}}},
        {"an empty author filled in",
         {},
         {{Spec(QStringLiteral("Névtelen"), QString()),
           {{}, QStringLiteral("Kiss Anna"), {}, {}},
           QStringLiteral("Kiss Anna/Kiss Anna - Névtelen.epub")}}},
        {"a language changed, so the book goes to the other language folder",
         Levels(true, true, false, false),
         {{Spec(kDune, QStringLiteral("Herbert"), QStringLiteral("en-US")),
           {{}, {}, QStringLiteral("en"), {}},
           QStringLiteral("en/Herbert/Herbert - Dune.epub")},
          {Spec(QStringLiteral("Dűne"), QStringLiteral("Herbert"), QStringLiteral("en")),
           {{}, {}, QStringLiteral("hu"), {}},
           QStringLiteral("hu/Herbert/Herbert - Dűne.epub")}}},
        {"a value with characters the file name cannot hold: cleaned in the name, raw in the level",
         Levels(false, true, false, true),
         {{Spec(kDune, QStringLiteral("Herbert")),
           {QStringLiteral("Dune: Messiah?"), {}, {}, {}},
           QStringLiteral("Herbert/Dune: Messiah?/Herbert - Dune_ Messiah_.epub")}}},
        {"a series set and a series taken away",
         Levels(false, true, true, false),
         {{Spec(kDune, QStringLiteral("Herbert")),
           {{}, {}, {}, QStringLiteral("Dune Chronicles")},
           QStringLiteral("Herbert/Dune Chronicles/Herbert - Dune.epub")},
          {Spec(QStringLiteral("Whipping Star"), QStringLiteral("Herbert"), QStringLiteral("en"),
                QStringLiteral("Wrong")),
           {{}, {}, {}, QString()},
           QStringLiteral("Herbert/Herbert - Whipping Star.epub")}}},
        {"an edited level of \"..\" files nothing outside the collection",
         {},
         {{Spec(kDune, QStringLiteral("Herbert")), {{}, QStringLiteral(".."), {}, {}}, QString()}}},
    };

    // Each case runs both as a copy and as a move, each time in a fresh temporary folder, so a
    // move never sees the sources an earlier run has already taken away.
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (move ? " (move)" : " (copy)"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString in = dir.filePath(QStringLiteral("in/"));
            const QString out = dir.filePath(QStringLiteral("out/"));
            ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));

            EditedRows rows;
            rows.options = c.options;
            rows.options.Move = move;
            std::vector<QByteArray> bytes;
            for (size_t i = 0; i < c.rows.size(); ++i) {
                const QString path = in + QStringLiteral("book%1.epub").arg(i);
                fixtures::WriteBook(path, c.rows[i].book);
                rows.paths << path;
                rows.edits.push_back(c.rows[i].edits);
                bytes.push_back(ReadFile(path));
            }
            // This snapshot covers in/, out/ and the journal folder, so the check after the
            // preview also shows that the dry run wrote no journal.
            const QStringList before = TreeOf(dir.path());

            OrganizePass preview(out, true);
            preview.SetDryRun(true);
            preview.SetJournalFolder(dir.filePath(QStringLiteral("journal")));
            preview.Run(rows);
            EXPECT_EQ(TreeOf(dir.path()), before) << "a preview changes nothing";
            // A moved-from vector is only left valid, not known to be empty, so clear() makes sure
            // the real pass's results start again at index 0.
            const std::vector<RowResult> predicted = std::move(rows.results);
            rows.results.clear();

            // The same host is reused, so the real pass sees exactly the paths and edits the
            // preview saw.
            OrganizePass pass(out, true);
            pass.SetJournalFolder(dir.filePath(QStringLiteral("journal")));
            EXPECT_TRUE(pass.Run(rows));
            ASSERT_EQ(rows.results.size(), c.rows.size());
            ASSERT_EQ(predicted.size(), c.rows.size());

            for (size_t i = 0; i < c.rows.size(); ++i) {
                SCOPED_TRACE(rows.paths[static_cast<qsizetype>(i)].toStdString());
                const RowResult& filed = rows.results[i];
                // An empty target marks a row that must be refused: an author of ".." is reported
                // as Unreadable both in preview and in the pass, nothing reaches the collection,
                // and no book file moves, even in move mode.
                if (c.rows[i].target.isEmpty()) {
                    EXPECT_EQ(predicted[i].outcome, Outcome::Unreadable);
                    EXPECT_EQ(filed.outcome, Outcome::Unreadable);
                    EXPECT_TRUE(TreeOf(out).isEmpty());
                    EXPECT_EQ(TreeOf(dir.path()).filter(QStringLiteral(".epub")),
                              before.filter(QStringLiteral(".epub")));
                } else {
                    const QString target = out + c.rows[i].target;
                    EXPECT_EQ(predicted[i].outcome, Outcome::Done) << predicted[i].detail.toStdString();
                    EXPECT_EQ(predicted[i].display.toStdString(), target.toStdString());
                    EXPECT_EQ(filed.outcome, Outcome::Done) << filed.detail.toStdString();
                    EXPECT_EQ(filed.display.toStdString(), target.toStdString());
                    EXPECT_TRUE(ReadFile(target) == bytes[i]) << "the book is filed as it was, unchanged";
                }
                // A copy or a refused row leaves the source byte for byte as it was; only a move
                // that filed the book removes it.
                const QString source = rows.paths[static_cast<qsizetype>(i)];
                if (!move || c.rows[i].target.isEmpty())
                    EXPECT_TRUE(ReadFile(source) == bytes[i]) << "the listed book is never written to";
                else
                    EXPECT_FALSE(Exists(source));
            }

            // The journal gives, for each book filed, the values it was filed under instead of its own.
            int filedCount = 0;
            // Reading c.rows[i] as the i-th journal book assumes that the filed rows come first.
            // In the table the only refused row belongs to a one-row case, and that case is
            // skipped by the continue before the journal is read.
            for (const EditedRow& row : c.rows) filedCount += row.target.isEmpty() ? 0 : 1;
            if (filedCount == 0) continue;
            const std::optional<PassRecord> record = ReadJournal(pass.Journal().Path());
            ASSERT_TRUE(record);
            ASSERT_EQ(record->books.size(), filedCount);
            for (int i = 0; i < filedCount; ++i)
                EXPECT_EQ(record->books[i].edited, c.rows[static_cast<size_t>(i)].edits);
        }
    }
}

// One edited and one unedited book go into the same journal, so that each one's book line can be
// checked on its own.
TEST(MetaEditsPass, TheJournalLineOfAnEditedBookNamesOnlyTheEditedValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    fixtures::WriteBook(book, Spec(QStringLiteral("Dune"), QStringLiteral("HERBERT")));
    const QString plain = dir.filePath(QStringLiteral("plain.epub"));
    fixtures::WriteBook(plain, Spec(QStringLiteral("Other"), QStringLiteral("Herbert")));

    OrganizePass pass(dir.filePath(QStringLiteral("out")), true);
    pass.SetJournalFolder(dir.filePath(QStringLiteral("journal")));
    MetaEdits edits;
    // The quotes check the JSON escaping of the edited value. Setting Series to an empty QString
    // edits it to nothing rather than leaving it alone.
    edits.Creator = QStringLiteral("Frank \"the\" Herbert");
    edits.Series = QString();
    // Only the first call passes edits, so the second book's line must carry no edited object.
    EXPECT_EQ(pass.OrganizeFile(book, {}, edits).outcome, Outcome::Done);
    EXPECT_EQ(pass.OrganizeFile(plain, {}).outcome, Outcome::Done);

    QList<QByteArray> books;
    // Book lines are picked out by their prefix; the test expects them in the order of the
    // OrganizeFile calls.
    for (const QByteArray& line : ReadFile(pass.Journal().Path()).split('\n'))
        if (line.startsWith("{\"type\":\"book\"")) books << line;
    ASSERT_EQ(books.size(), 2);
    const QByteArray& edited = books[0];
    const QByteArray& unedited = books[1];
    // Only the two edited values appear: the Creator edit under "author" and the cleared series as
    // an empty string. Title and language are left out because they were never edited.
    EXPECT_TRUE(edited.endsWith(",\"edited\":{\"author\":\"Frank \\\"the\\\" Herbert\",\"series\":\"\"}}"))
        << edited.toStdString();
    EXPECT_FALSE(unedited.contains("edited")) << unedited.toStdString();
}

}  // namespace
