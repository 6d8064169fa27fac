// Outcome 3 told apart by what stands at the target, and a different book filed under a marked
// name on request.

#include "organize/model/PassNames.h"
#include "organize/pass/OrganizePass.h"
#include "organize/pass/PassTally.h"

#include "PassFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using passtest::kExists;
using passtest::ListHost;
using ClashPassTest = passtest::OrganizePassTest;

// Outcome 3 in its three kinds, in a pass and in its dry run: the same bytes, another file that
// has the name, and a book that an earlier row of the same pass filed there. The row, its code
// and the pass's counts tell them apart.
TEST_F(ClashPassTest, ABookAlreadyThereIsToldApartByWhatStandsThere)
{
    const QString dune = Book(QStringLiteral("dune.epub"), Spec(QStringLiteral("Dune"), QStringLiteral("Herbert")));
    // Another book that wants the same name: the German edition, say.
    fixtures::BookSpec german = Spec(QStringLiteral("Dune"), QStringLiteral("Herbert"));
    german.language = QStringLiteral("de");
    const QString duneDe = Book(QStringLiteral("dune-de.epub"), german);
    const QString messiah = Book(QStringLiteral("messiah.epub"),
                                 Spec(QStringLiteral("Messiah"), QStringLiteral("Herbert")));
    const QString messiahTarget = m_out + QStringLiteral("Herbert/Herbert - Messiah.epub");

    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "pass");
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out + QStringLiteral("Herbert"));
        // In the collection already: this very Messiah, and a file of another book under Dune's name.
        WriteFile(messiahTarget, ReadFile(messiah));
        WriteFile(m_out + QStringLiteral("Herbert/Herbert - Dune.epub"), "an older, different file");

        ListHost host;
        host.rows = {messiah, dune, duneDe};
        OrganizePass pass(m_out, true);
        pass.SetDryRun(dryRun);
        pass.Run(host);
        ASSERT_EQ(host.RowsDone(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(host.done[0].second.clash, Clash::SameBook);
        EXPECT_EQ(host.done[0].second.status, kExists + QStringLiteral(": the same book is there already"));
        EXPECT_EQ(host.done[1].second.clash, Clash::DifferentFile);
        EXPECT_EQ(host.done[1].second.status, kExists + QStringLiteral(": a different file of the same name is there"));

        // With the old file gone, Dune is filed and its German edition meets it.
        QFile::remove(m_out + QStringLiteral("Herbert/Herbert - Dune.epub"));
        ListHost again;
        again.rows = {dune, duneDe, dune};
        OrganizePass second(m_out, true);
        second.SetDryRun(dryRun);
        second.Run(again);
        ASSERT_EQ(again.RowsDone(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(again.done[0].second.outcome, Outcome::Done);
        EXPECT_EQ(again.done[1].second.clash, Clash::EarlierRow);
        EXPECT_EQ(again.done[1].second.status,
                  kExists +
                      (dryRun ? QStringLiteral(": an earlier row would file a book there")
                              : QStringLiteral(": an earlier row filed a book there")));
        // The same book listed twice is the same book, whoever filed it; a dry run compares it
        // with the book the earlier row would file.
        EXPECT_EQ(again.done[2].second.clash, Clash::SameBook);
        EXPECT_EQ(ClashCode(again.done[1].second.clash), QStringLiteral("earlier-row"));

        PassTally tally;
        for (const auto& [row, result] : host.done) tally.Add(result.outcome, result.clash);
        for (const auto& [row, result] : again.done) tally.Add(result.outcome, result.clash);
        EXPECT_EQ(tally.Count(Clash::SameBook), 2);
        EXPECT_EQ(tally.Count(Clash::DifferentFile), 2);  // Dune and its German edition, the first time
        EXPECT_EQ(tally.Count(Clash::EarlierRow), 1);
    }
}

// Asked for, a different book under a book's name is filed under a name of its own: marked with
// its language, or numbered; the same book there is still left alone. A dry run foretells it.
TEST_F(ClashPassTest, ADifferentBookUnderTheNameCanBeFiledUnderAMarkedName)
{
    fixtures::BookSpec english = Spec(QStringLiteral("Guide"), QStringLiteral("Ann"));
    english.language = QStringLiteral("en");
    fixtures::BookSpec german = english;
    german.language = QStringLiteral("de");
    german.series = QStringLiteral("Reihe");  // other bytes, the same name
    fixtures::BookSpec french = english;
    french.language = QStringLiteral("fr");
    french.seriesIndex = QStringLiteral("2");
    const QString en = Book(QStringLiteral("en.epub"), english);
    const QString de = Book(QStringLiteral("de.epub"), german);
    const QString fr = Book(QStringLiteral("fr.epub"), french);
    const QString copyOfDe = m_in + QStringLiteral("copy-of-de.epub");
    WriteFile(copyOfDe, ReadFile(de));

    const struct {
        ClashNaming naming;
        QStringList names;  // what each row gets below Ann/, empty for outcome 3
    } cases[] = {
        {ClashNaming::Skip, {"Ann - Guide.epub", "", "", ""}},
        {ClashNaming::Language, {"Ann - Guide.epub", "Ann - Guide [de].epub", "Ann - Guide [fr].epub", ""}},
        {ClashNaming::Number, {"Ann - Guide.epub", "Ann - Guide (2).epub", "Ann - Guide (3).epub", ""}},
    };
    for (const auto& c : cases) {
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(ClashNamingName(c.naming).toStdString() + (dryRun ? ", dry run" : ""));
            QDir(m_out).removeRecursively();
            QDir().mkpath(m_out);
            ListHost host;
            host.rows = {en, de, fr, copyOfDe};  // the copy of the German book meets the German book
            host.options.OnClash = c.naming;
            OrganizePass pass(m_out, true);
            pass.SetDryRun(dryRun);
            pass.Run(host);
            ASSERT_EQ(host.RowsDone(), (std::vector<int>{0, 1, 2, 3}));
            for (int row = 0; row < 4; ++row) {
                SCOPED_TRACE(row);
                const RowResult& result = host.done[static_cast<size_t>(row)].second;
                const QString name = QString::fromUtf8(c.names[row].toUtf8());
                if (name.isEmpty()) {
                    EXPECT_EQ(result.outcome, Outcome::TargetExists);
                } else {
                    EXPECT_EQ(result.outcome, Outcome::Done);
                    EXPECT_EQ(result.target, m_out + QStringLiteral("Ann/") + name);
                    if (!dryRun) {
                        EXPECT_EQ(ReadFile(result.target), ReadFile(host.rows[row]));
                    }
                }
            }
            // The copy of the German book is that same book wherever it went.
            if (c.naming != ClashNaming::Skip) {
                EXPECT_EQ(host.done[3].second.clash, Clash::SameBook);
            }
        }
    }
    EXPECT_EQ(NameWithMark(QStringLiteral("A - B.fb2.zip"), QStringLiteral("(2)")),
              QStringLiteral("A - B (2).fb2.zip"));
    EXPECT_EQ(NameWithMark(QStringLiteral("A - B"), QStringLiteral("[de]")), QStringLiteral("A - B [de]"));
}

}  // namespace
