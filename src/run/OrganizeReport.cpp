/*
 * Reports a running pass on the console. Each finished row is counted in the tally and written to
 * stdout as a tab-separated line or a JSON line. A row that is not done and carries a detail also
 * gets a line on stderr. On a terminal, stderr also holds one progress line, which each row and
 * Finish erase. The clock starts when the report is made, and Finish reads it for the closing
 * summary.
 */
#include "run/OrganizeReport.h"

#include "run/Console.h"
#include "run/Interrupt.h"

#include "base/JsonLine.h"
#include "base/Messages.h"

#include <unistd.h>

OrganizeReport::OrganizeReport(QString command, const QStringList& rows, const OrganizeOptions& options,
                               const MetaEdits& edits, bool json, bool dryRun)
    : m_command(std::move(command)),
      m_rows(rows),
      m_options(options),
      m_edits(edits),
      m_json(json),
      m_dryRun(dryRun),
      m_terminal(::isatty(STDERR_FILENO) == 1)
{
    // Started here, so the time Finish prints counts from when the report was made, not from the
    // first row.
    m_clock.start();
}

bool OrganizeReport::StopRequested() const
{
    // Set by the InterruptGuard signal handler.
    return g_organizeInterrupted != 0;
}

std::optional<QString> OrganizeReport::RowPath(int row) const
{
    if (row < 0 || row >= m_rows.size()) return std::nullopt;
    return m_rows.at(row);
}

void OrganizeReport::RowDone(int row, const RowResult& result)
{
    const QString& file = m_rows.at(row);
    m_tally.Add(result.outcome, result.clash);
    const QString display = result.displaySet ? result.display : QString();
    // Carriage return plus erase-line wipes the progress line left by the previous row before any
    // stdout or stderr line is written, so the two never share a terminal line.
    if (m_terminal) PrintErr(QStringLiteral("\r\033[K"));
    if (m_json) {
        JsonLine line;
        line.AddString("file", file);
        line.AddNumber("outcome", OutcomeCode(result.outcome));
        line.AddString("status", result.status);
        line.AddString("clash", ClashCode(result.clash));
        line.AddString("target", result.target);
        line.AddString("display", display);
        PrintOutUtf8(line.Line());
    } else {
        // One line per book: a tab or line break in a name is written as an escape.
        PrintOut(QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(OutcomeCode(result.outcome))
                     .arg(EscapeControls(result.status), EscapeControls(display), EscapeControls(file)));
    }
    // A done row never complains, and another row complains only when it has a detail to give.
    if (result.outcome != Outcome::Done) {
        if (!result.detail.isEmpty()) Complain(m_command, QStringLiteral("%1: %2").arg(file, result.detail));
    }
    if (m_done) m_done(file, result);
    // Written without a newline, so the next row's or Finish's erase removes it; row 2 of 10 for
    // "/a/b.epub" shows "3/10 b.epub".
    if (m_terminal)
        PrintErr(QStringLiteral("%1/%2 %3")
                     .arg(row + 1)
                     .arg(m_rows.size())
                     .arg(EscapeControls(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1))));
}

void OrganizeReport::Finish() const
{
    if (!m_terminal) return;
    PrintErr(QStringLiteral("\r\033[K"));
    // With --json the progress line is still cleared, but no summary follows.
    if (m_json) return;
    QString seconds = QString::number(static_cast<double>(m_clock.elapsed()) / 1000.0, 'f', 1);
    // 1234 ms gives "1.2", and the dot then becomes the decimal mark of the chosen language.
    seconds.replace(QLatin1Char('.'), Text(Msg::CliDecimalMark));
    PrintErr(Text(Msg::CliPassFinished)
                 .arg(Message(Msg::Ready, EnglishMessages()), m_tally.Summary(m_dryRun, EnglishMessages()), seconds));
}
