#pragma once
// What varnok-cli organize prints while a pass runs: one line per book (TSV or JSON) on stdout,
// why a book failed on stderr, and on a terminal a progress line and a closing summary.

#include "Console.h"

#include "organize/OrganizePass.h"
#include "organize/PassTally.h"

#include <QElapsedTimer>
#include <QStringList>

class OrganizeReport : public OrganizeHost {
public:
    // edits: the values that replace the book's own for every book of the pass.
    OrganizeReport(const QStringList& rows, const OrganizeOptions& options, const MetaEdits& edits, bool json,
                   bool dryRun);

    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::optional<QString> RowPath(int row) const override;
    OrganizeOptions Options() const override { return m_options; }
    MetaEdits RowEdits(int) const override { return m_edits; }
    bool StopRequested() const override { return g_organizeInterrupted != 0; }
    void RowDone(int row, const RowResult& result) override;

    // Clears the progress line and, on a terminal without --json, prints the summary.
    void Finish() const;
    bool AllDone() const { return m_tally.handled == m_rows.size() && m_tally.Count(Outcome::Done) == m_tally.handled; }

private:
    QStringList m_rows;
    OrganizeOptions m_options;
    MetaEdits m_edits;
    bool m_json;
    bool m_dryRun;
    bool m_terminal;
    PassTally m_tally;
    QElapsedTimer m_clock;
};
