// varnok-cli organize: the organize pass of the window, over books and folders named on the
// command line.

#include "Commands.h"
#include "run/Console.h"
#include "run/PassOptions.h"
#include "run/PassRun.h"

#include "organize/fs/FolderSearch.h"
#include "organize/undo/InterruptedPasses.h"
#include "organize/fs/NativePath.h"

#include <QFileInfo>

namespace {

class Organize : public Command {
public:
    QString Name() const override { return QStringLiteral("organize"); }
    QString Summary() const override { return Text(Msg::CliOrganizeSummary); }
    QString Synopsis() const override { return Text(Msg::CliOrganizeSynopsis); }
    QString Description() const override { return Text(Msg::CliOrganizeDescription); }
    QString Epilogue() const override { return Text(Msg::CliOrganizeEpilogue); }
    QList<QCommandLineOption> Options() const override
    {
        QList<QCommandLineOption> options = PassOptionList();
        options << EditOption("title", Msg::CliTitleOption) << EditOption("author", Msg::CliAuthorOption)
                << EditOption("language", Msg::CliLanguageOption) << EditOption("series", Msg::CliSeriesOption)
                << QCommandLineOption(QStringLiteral("dry-run"), Text(Msg::CliOrganizeDryRunOption))
                << QCommandLineOption(QStringLiteral("json"), Text(Msg::CliOrganizeJsonOption));
        return options;
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        PassRequest request;
        request.command = Name();
        const QString output = parser.value(QStringLiteral("output"));
        request.dryRun = parser.isSet(QStringLiteral("dry-run"));
        request.json = parser.isSet(QStringLiteral("json"));
        if (const QString problem = ReadPassOptions(parser, request.options); !problem.isEmpty())
            return UsageError(problem);
        // The same value for every book of the run: for one book, or a batch by one author.
        auto edit = [&](const char* name, std::optional<QString>& value) {
            if (parser.isSet(QLatin1String(name))) value = parser.value(QLatin1String(name));
        };
        edit("title", request.edits.Title);
        edit("author", request.edits.Creator);
        edit("language", request.edits.Language);
        edit("series", request.edits.Series);
        if (output.isEmpty()) return UsageError(Text(Msg::CliOutputRequired));
        const QStringList paths = parser.positionalArguments();
        if (paths.isEmpty()) return UsageError(Text(Msg::CliOrganizeNoPath));

        request.outputFolder = AbsoluteFolder(output);
        // A book that a killed pass left both at its source and in the collection is found at
        // its source no more.
        if (!request.dryRun) FinishInterruptedPasses();
        bool intakeOk = true;
        request.rows = CollectBooks(paths, request.outputFolder, intakeOk);
        if (request.rows.isEmpty()) return kFailure;  // nothing to file: the output folder is not made either

        const QString problem = OutputFolderProblem(request.outputFolder, request.dryRun, request.madeFolders);
        if (!problem.isEmpty()) {
            Complain(OutputFolderMessage(request.outputFolder, problem));
            return kUsageError;
        }
        const PassSummary summary = RunPass(request);
        return intakeOk && summary.flushed && summary.allDone ? kSuccess : kFailure;
    }

private:
    // An option that gives one value for every book of the run in place of the book's own.
    static QCommandLineOption EditOption(const char* name, Msg description)
    {
        return QCommandLineOption(QLatin1String(name), Text(description), Text(Msg::CliTextValue));
    }

    // The list the pass works on: books as named, folders searched, in the order given. An output
    // folder inside a searched folder is left out of the search.
    QStringList CollectBooks(const QStringList& paths, const QString& outputFolder, bool& ok) const
    {
        QStringList rows;
        bool outputNoted = false;
        for (const QString& path : paths) {
            const BookPathKind kind = KindOfBookPath(path);
            if (kind == BookPathKind::NotABook) {
                Complain(Text(Msg::CliNeitherBookNorFolder).arg(path));
                ok = false;
                continue;
            }
            if (kind != BookPathKind::Folder) {
                rows << path;  // a book named is filed as named, even when it is missing
                continue;
            }
            FolderSearch search;
            if (LiesInside(outputFolder, AbsolutePath(path))) {
                search.SkipFolder(outputFolder);
                if (!outputNoted) Complain(Text(Msg::CliOutputInsideSearch).arg(outputFolder, path));
                outputNoted = true;
            }
            const qsizetype before = rows.size();
            if (!FindBooks(search, path, [&](const QString& book) { rows << book; })) {
                Complain(Text(Msg::CliSearchEndedEarly).arg(path));
                ok = false;
            } else if (rows.size() == before) {
                Complain(Text(Msg::CliNoBooksIn).arg(path));
            }
        }
        return rows;
    }
};

}  // namespace

std::unique_ptr<Command> MakeOrganizeCommand()
{
    return std::make_unique<Organize>();
}
