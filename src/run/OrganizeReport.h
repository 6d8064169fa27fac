#pragma once
// What varnok-cli organize and watch print while a pass runs: one line per book (TSV or JSON) on
// stdout, why a book failed on stderr, and on a terminal a progress line and a closing summary.

#include "run/Console.h"

#include "organize/pass/OrganizePass.h"
#include "organize/pass/PassTally.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>

class OrganizeReport : public OrganizeHost {
public:
    // command: the name the messages on stderr begin with; edits: the values that replace the
    // book's own for every book of the pass.
    OrganizeReport(QString command, const QStringList& rows, const OrganizeOptions& options, const MetaEdits& edits,
                   bool json, bool dryRun);

    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    std::optional<QString> RowPath(int row) const override;
    OrganizeOptions Options() const override { return m_options; }
    MetaEdits RowEdits(int) const override { return m_edits; }
    bool StopRequested() const override;
    void RowDone(int row, const RowResult& result) override;

    // Called after each book's line, with the book's path as listed.
    void SetRowDone(std::function<void(const QString& path, const RowResult& result)> done)
    {
        m_done = std::move(done);
    }

    // Clears the progress line and, on a terminal without --json, prints the summary.
    void Finish() const;
    bool AllDone() const { return m_tally.handled == m_rows.size() && Filed() == m_tally.handled; }
    qsizetype Handled() const { return m_tally.handled; }
    qsizetype Filed() const { return m_tally.Count(Outcome::Done); }

private:
    QString m_command;
    QStringList m_rows;
    OrganizeOptions m_options;
    MetaEdits m_edits;
    bool m_json;
    bool m_dryRun;
    bool m_terminal;
    PassTally m_tally;
    QElapsedTimer m_clock;
    std::function<void(const QString&, const RowResult&)> m_done;
};
