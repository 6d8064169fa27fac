// varnok-cli clean-empty: removes the empty folders of a tree, after asking.

#include "Commands.h"
#include "run/Console.h"

#include "organize/fs/EmptyFolders.h"
#include "organize/undo/InterruptedPasses.h"
#include "base/Messages.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// The answer that the prompt shows; the help names every answer that confirms. In Hungarian the
// English answers confirm too, so that a script written for either language works.
QString YesAnswer()
{
    return Text(Msg::CliYesAnswer);
}

// An answer confirms only when it equals one of the space-separated words of
// Msg::CliConfirmingAnswers. Confirm trims and lowercases it first, so "Y " is compared as "y". An
// empty line never matches, because empty parts are skipped.
bool Confirms(const QString& answer)
{
    return Text(Msg::CliConfirmingAnswers).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(answer);
}

class CleanEmpty : public Command {
public:
    QString Name() const override { return QStringLiteral("clean-empty"); }
    QString Summary() const override { return Text(Msg::CliCleanSummary); }
    QString Synopsis() const override { return Text(Msg::CliCleanSynopsis); }
    QString Description() const override { return Text(Msg::CliCleanDescription); }
    QString Epilogue() const override { return Text(Msg::CliCleanEpilogue); }
    QList<QCommandLineOption> Options() const override
    {
        // Execute asks for the long name "yes", which is set by either -y or --yes.
        return {
            QCommandLineOption(QStringList{QStringLiteral("y"), QStringLiteral("yes")}, Text(Msg::CliCleanYesOption))};
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const QStringList folders = parser.positionalArguments();
        // Zero folders or two or more give a usage error (exit 2) before anything is touched.
        if (folders.size() != 1) return UsageError(Text(Msg::CliCleanOneFolder));
        if (folders.first().isEmpty()) return UsageError(Text(Msg::CliCleanFolderNameEmpty));
        // A relative path is made absolute, so the prompt and the complaints name the folder the
        // removal acts on.
        const QString folder = QFileInfo(folders.first()).absoluteFilePath();
        if (!QFileInfo(folder).isDir()) {
            Complain(Text(Msg::CliNotAFolder).arg(folder));
            return kFailure;
        }

        // The language is read once here and serves both the question and the closing line.
        const bool english = EnglishMessages();
        // Declining, or giving any answer that does not confirm, exits with kFailure and removes
        // nothing.
        if (!parser.isSet(QStringLiteral("yes")) &&
            !Confirm(Message(Msg::DeleteEmptyDirsFrom, english, EscapeControls(folder)))) {
            PrintErr(Text(Msg::CliCleanNothingRemoved));
            return kFailure;
        }

        // What a pass killed midway left under a book's name is not content that keeps a folder.
        FinishInterruptedPasses();
        // The callback raises count once per removed folder, and the count picks the singular or
        // plural closing line.
        int count = 0;
        const bool complete = DeleteEmptyFolders(folder, [&](const QString& removed) {
            ++count;
            PrintOut(Text(Msg::CliCleanRemovedLine).arg(EscapeControls(removed)));
        });
        // An incomplete walk fails the command, yet the folders already removed stay removed and
        // have been printed.
        if (!complete) {
            Complain(Text(Msg::CliCleanCannotReadFolder).arg(folder));
            return kFailure;
        }
        PrintErr(Text(count == 1 ? Msg::CliCleanFinishedOne : Msg::CliCleanFinished)
                     .arg(Message(Msg::Ready, english))
                     .arg(count));
        return kSuccess;
    }

private:
    static bool Confirm(const QString& question)
    {
        PrintErr(QStringLiteral("%1\n%2 [%3/N] ")
                     .arg(Message(Msg::DeleteAccepted, EnglishMessages()), question, YesAnswer()));
        // Reads a single line. At end of input the line is empty and does not confirm, so a closed
        // stdin counts as declining.
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed().toLower();
        return Confirms(answer);
    }
};

}  // namespace

std::unique_ptr<Command> MakeCleanEmptyCommand()
{
    return std::make_unique<CleanEmpty>();
}
