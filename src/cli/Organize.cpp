// varnok-cli organize: the organize pass of the window, over books and folders named on the
// command line.

#include "Command.h"

#include "organize/FolderSearch.h"
#include "organize/OrganizePass.h"
#include "settings/LanguageFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <unistd.h>

namespace {

// Set only by the signal handler and read by StopRequested and after the pass; volatile
// sig_atomic_t keeps that access valid from a handler.
volatile std::sig_atomic_t g_interrupted = 0;

// Does nothing but set the flag, since little else may be done inside a signal handler; the pass
// sees it at its next StopRequested check.
extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C ends the pass before the next book; the books filed so far are still flushed.
class InterruptGuard {
public:
    // Clears the flag first, so an interrupt left from an earlier run in the same process cannot
    // stop this pass before its first book. The previous SIGINT and SIGTERM actions are kept in
    // the members for the destructor. With SA_RESTART, a system call cut short by the signal is
    // restarted instead of failing with EINTR, so an ongoing read or copy does not fail merely
    // because Ctrl-C was pressed.
    InterruptGuard()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    // Puts back the actions saved by the constructor, so a signal after the guarded pass gets the
    // process's earlier handling again. The flag itself is left set, and Execute reads it
    // afterwards.
    ~InterruptGuard()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

// Gives the pass its list of book paths, options and stop flag, and prints one result line per
// book as RowDone is called. It counts handled and filed books so that AllDone can judge the run.
class CliHost : public OrganizeHost {
public:
    // Progress is drawn only when stderr is a terminal, so a redirected stderr gets no escape
    // codes.
    CliHost(const QStringList& rows, const OrganizeOptions& options, bool json)
        : m_rows(rows), m_options(options), m_json(json), m_progress(::isatty(STDERR_FILENO) == 1)
    {
    }

    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    // A row outside the list gives no path rather than an out-of-range access.
    std::optional<QString> RowPath(int row) const override
    {
        if (row < 0 || row >= m_rows.size()) return std::nullopt;
        return m_rows.at(row);
    }
    OrganizeOptions Options() const override { return m_options; }
    bool StopRequested() const override { return g_interrupted != 0; }

    // Erases the progress line first with a carriage return and an erase-line escape, so the
    // result line does not land after it. Afterwards it draws a new progress line without a
    // newline, so the next call can overwrite it.
    void RowDone(int row, const RowResult& result) override
    {
        const QString& file = m_rows.at(row);
        ++m_handled;
        if (result.outcome == Outcome::Done) ++m_done;
        // When the pass set no display path, an empty field is printed in its place.
        const QString display = result.displaySet ? result.display : QString();
        if (m_progress) PrintErr(QStringLiteral("\r\033[K"));
        if (m_json) {
            QJsonObject line;
            line[QStringLiteral("file")] = file;
            line[QStringLiteral("outcome")] = OutcomeCode(result.outcome);
            line[QStringLiteral("status")] = result.status;
            line[QStringLiteral("target")] = result.target;
            line[QStringLiteral("display")] = display;
            PrintOut(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        } else {
            PrintOut(QStringLiteral("%1\t%2\t%3\t%4\n").arg(OutcomeCode(result.outcome)).arg(result.status, display, file));
        }
        // The reason goes to stderr only for a book that was not filed and that has a reason, so
        // stdout keeps exactly one line per book.
        if (result.outcome != Outcome::Done && !result.detail.isEmpty())
            PrintErr(QStringLiteral("varnok-cli organize: %1: %2\n").arg(file, result.detail));
        // Counts from one. For example, row index 2 of 10 rows with source /books/a.epub shows
        // "3/10 a.epub".
        if (m_progress)
            PrintErr(QStringLiteral("%1/%2 %3").arg(row + 1).arg(m_rows.size()).arg(QFileInfo(file).fileName()));
    }

    // Erases the last progress line once the pass ends, so the shell prompt starts on a clean
    // line.
    void EndProgress() const
    {
        if (m_progress) PrintErr(QStringLiteral("\r\033[K"));
    }
    // A pass stopped early leaves m_handled below the row count, so it never counts as all done.
    // An empty row list gives 0 == 0 and counts as done.
    bool AllDone() const { return m_handled == m_rows.size() && m_done == m_handled; }

private:
    QStringList m_rows;
    OrganizeOptions m_options;
    bool m_json;
    bool m_progress;
    qsizetype m_handled = 0;
    qsizetype m_done = 0;
};

class Organize : public Command {
public:
    QString Name() const override { return QStringLiteral("organize"); }
    QString Summary() const override { return QStringLiteral("file books into the output folder tree"); }
    QString Usage() const override
    {
        return QStringLiteral(
            "Usage: varnok-cli organize --output DIR [--move] [--rename none|author-title|title-author]\n"
            "                           [--levels LIST | --no-folders] [--dry-run] [--json] PATH...\n"
            "\n"
            "Files each book below DIR, as the window's start button does. PATHs are .epub files or\n"
            "folders, searched recursively for *.epub, handled in the order given.\n"
            "\n"
            "  --output DIR     the output folder; created when missing\n"
            "  --move           move the books (default: copy)\n"
            "  --rename MODE    file name: none (keep), author-title (default), title-author\n"
            "  --levels LIST    folder levels, a comma list of language, author, series, title\n"
            "                   (always nested in that order; default: author)\n"
            "  --no-folders     put every book straight into DIR\n"
            "  --dry-run        compose and check every target, open every book, change nothing\n"
            "  --json           one JSON object per book: file, outcome, status, target, display\n"
            "\n"
            "Each book prints one line: OUTCOME<TAB>STATUS<TAB>DISPLAY PATH<TAB>SOURCE.\n"
            "Outcomes: 1 filed, 2 the copy or move failed, 3 the target exists, 4 the book cannot be\n"
            "read or its folder cannot be made. Why a book failed goes to stderr.\n"
            "Exit status: 0 when every book was filed (or would be, in a dry run), 1 when any was not,\n"
            "2 on a usage error or an output folder that cannot be created.\n");
    }

    // Arguments are parsed by hand in the order given. Options and paths may be mixed, and each
    // option may be written "--name value" or "--name=value".
    int Execute(const QStringList& args) override
    {
        QString output;
        OrganizeOptions options;
        bool levelsGiven = false, dryRun = false, json = false;
        QStringList paths;
        bool optionsEnded = false;
        for (qsizetype i = 0; i < args.size(); ++i) {
            QString arg = args.at(i);
            // A lone "-" and every argument after "--" is taken as a path, even if it starts with
            // a dash.
            if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
                paths << arg;
                continue;
            }
            QString value;
            bool hasValue = false;
            // Any argument reaching here starts with '-', so an '=' can only be at index 1 or
            // later. "--output=/lib" splits into the option "--output" and the value "/lib".
            const qsizetype equals = arg.indexOf(QLatin1Char('='));
            if (equals > 0) {
                value = arg.mid(equals + 1);
                arg = arg.left(equals);
                hasValue = true;
            }
            // Uses an attached value, or else takes the next argument and moves i past it. It
            // returns false only when no argument is left, and it takes the next one even when
            // that looks like an option.
            auto takeValue = [&]() -> bool {
                if (hasValue) return true;
                if (i + 1 >= args.size()) return false;
                value = args.at(++i);
                return true;
            };
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
            } else if (arg == QLatin1String("--output")) {
                if (!takeValue()) return UsageError(QStringLiteral("--output needs a folder"));
                output = value;
            } else if (arg == QLatin1String("--move")) {
                options.Move = true;
            } else if (arg == QLatin1String("--rename")) {
                if (!takeValue()) return UsageError(QStringLiteral("--rename needs a mode"));
                if (value == QLatin1String("none")) options.Rename = RenameMode::Keep;
                else if (value == QLatin1String("author-title")) options.Rename = RenameMode::CreatorTitle;
                else if (value == QLatin1String("title-author")) options.Rename = RenameMode::TitleCreator;
                else return UsageError(QStringLiteral("unknown rename mode '%1'").arg(value));
            } else if (arg == QLatin1String("--levels")) {
                if (!takeValue()) return UsageError(QStringLiteral("--levels needs a list"));
                levelsGiven = true;
                // All four levels are cleared before the list is read, so a repeated --levels
                // replaces the earlier one. Entries are trimmed and empty parts skipped, so
                // "author, series," sets just those two. "--levels=" leaves no level at all.
                options.LanguageLevel = options.AuthorLevel = options.SeriesLevel = options.TitleLevel = false;
                for (const QString& level : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    const QString name = level.trimmed();
                    if (name == QLatin1String("language")) options.LanguageLevel = true;
                    else if (name == QLatin1String("author")) options.AuthorLevel = true;
                    else if (name == QLatin1String("series")) options.SeriesLevel = true;
                    else if (name == QLatin1String("title")) options.TitleLevel = true;
                    else return UsageError(QStringLiteral("unknown folder level '%1'").arg(name));
                }
            } else if (arg == QLatin1String("--no-folders")) {
                options.NoFolders = true;
            } else if (arg == QLatin1String("--dry-run")) {
                dryRun = true;
            } else if (arg == QLatin1String("--json")) {
                json = true;
            } else {
                return UsageError(QStringLiteral("unknown option '%1'").arg(args.at(i)));
            }
            // Flag options accept no attached value. "--move=yes" is refused here, even though
            // Move was already set above.
            if (hasValue && arg != QLatin1String("--output") && arg != QLatin1String("--rename")
                && arg != QLatin1String("--levels"))
                return UsageError(QStringLiteral("%1 takes no value").arg(arg));
        }
        // These checks come after the loop, so the order of options on the command line does not
        // matter.
        if (output.isEmpty()) return UsageError(QStringLiteral("--output DIR is required"));
        if (levelsGiven && options.NoFolders) return UsageError(QStringLiteral("--levels and --no-folders exclude each other"));
        if (paths.isEmpty()) return UsageError(QStringLiteral("no book or folder given"));

        // Made absolute and cleaned, with a trailing slash added. Run from /home/u, "out/../lib"
        // becomes "/home/u/lib/".
        const QString outputDir = QDir::cleanPath(QFileInfo(output).absoluteFilePath()) + QLatin1Char('/');
        // A dry run creates nothing; in that case the checks below apply only when the path
        // already exists.
        if (!dryRun && !QDir().mkpath(outputDir)) {
            PrintErr(QStringLiteral("varnok-cli organize: cannot create the output folder %1\n").arg(outputDir));
            return kUsageError;
        }
        if (QFileInfo::exists(outputDir) && !QFileInfo(outputDir).isDir()) {
            PrintErr(QStringLiteral("varnok-cli organize: not a folder: %1\n").arg(outputDir));
            return kUsageError;
        }

        // A path that is refused or a search that stops early does not stop the pass. The books
        // found are still handled, but the exit status becomes a failure.
        bool intakeOk = true;
        const QStringList rows = CollectBooks(paths, intakeOk);

        // The pass is told whether the language file is present.
        const bool english = LanguageFilePresent(LanguageFilePath());
        OrganizePass pass(outputDir, english);
        pass.SetDryRun(dryRun);
        CliHost host(rows, options, json);
        bool flushed = true;
        {
            InterruptGuard guard;
            flushed = pass.Run(host);
        }
        host.EndProgress();
        // Still set here, because the guard restores the handlers but does not clear the flag.
        if (g_interrupted) PrintErr(QStringLiteral("varnok-cli organize: stopped; the remaining books were passed over\n"));
        if (!flushed) PrintErr(QStringLiteral("varnok-cli organize: writing the copies to disk failed\n"));
        // Success needs a clean intake, a successful flush and every book filed.
        return intakeOk && flushed && host.AllDone() ? kSuccess : kFailure;
    }

private:
    // The list the pass works on: books as named, folders searched, in the order given.
    static QStringList CollectBooks(const QStringList& paths, bool& ok)
    {
        QStringList rows;
        FolderSearch search;
        for (const QString& path : paths) {
            if (KindOfBookPath(path) == BookPathKind::NotABook) {
                PrintErr(QStringLiteral("varnok-cli organize: neither an .epub file nor a folder: %1\n").arg(path));
                ok = false;
            } else if (!FindBooks(search, path, [&](const QString& book) { rows << book; })) {
                PrintErr(QStringLiteral("varnok-cli organize: the search of %1 ended early\n").arg(path));
                ok = false;
            }
        }
        return rows;
    }
};

VARNOK_REGISTER_COMMAND(Organize);

}  // namespace
