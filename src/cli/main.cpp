/*
 * Entry point of varnok-cli: it hands the first argument to one of six subcommands, or handles
 * --version, --help, -h and help itself. Before any dispatch it pins the local time zone, picks
 * English or translated messages, and sends the EPUB reader's metadata reports to stderr with
 * their control characters escaped. Arguments are taken as the native bytes the system passed. An
 * exception thrown out of a command becomes a failure exit carrying its message.
 */
#include "Commands.h"
#include "VarnokVersion.h"
#include "run/Console.h"

#include "epub/LocalTimeZone.h"
#include "epub/MetadataErrorHook.h"
#include "organize/fs/NativePath.h"
#include "settings/LanguageFile.h"

#include <QCoreApplication>
#include <exception>
#include <vector>

namespace {

// The order of this list is the order in which OverallHelp lists the commands.
std::vector<std::unique_ptr<Command>> AllCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(MakeCleanEmptyCommand());
    commands.push_back(MakeInfoCommand());
    commands.push_back(MakeOrganizeCommand());
    commands.push_back(MakeSendCommand());
    commands.push_back(MakeUndoCommand());
    commands.push_back(MakeWatchCommand());
    return commands;
}

// Linear search by exact, case-sensitive name; nullptr means the name is unknown and the caller
// reports it.
Command* Find(const std::vector<std::unique_ptr<Command>>& commands, const QString& name)
{
    for (const auto& command : commands)
        if (command->Name() == name) return command.get();
    return nullptr;
}

QString UsageLine()
{
    return Text(Msg::CliUsage);
}

QString TryHelp()
{
    return Text(Msg::CliTryHelp);
}

// Each name is left-aligned in a 12-character field by arg(name, -12), so "send" is followed by 8
// spaces and every summary starts in the same column.
QString OverallHelp(const std::vector<std::unique_ptr<Command>>& commands)
{
    QString text = UsageLine() + Text(Msg::CliCommandsHeading);
    for (const auto& command : commands)
        text += QStringLiteral("  %1  %2\n").arg(command->Name(), -12).arg(command->Summary());
    text += Text(Msg::CliHelpCommandLine).arg(Text(Msg::CliHelpCommandLabel), -12);
    text += Text(Msg::CliVersionLine).arg(QStringLiteral("--version"), -12);
    text += Text(Msg::CliCommandOptionsHint);
    return text;
}

// The empty first argument to Complain means no command name prefixes the message, since the name
// given matches none.
int UnknownCommand(const QString& name)
{
    Complain(QString(), Text(Msg::CliUnknownCommand).arg(name));
    PrintErr(UsageLine() + TryHelp());
    return Command::kUsageError;
}

}  // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();  // a command may open thousands of books
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Varnok"));
    SetEnglishMessages(LanguageFilePresent(LanguageFilePath()));
    // What the reader reports about a book comes from the book: its control characters are
    // escaped, line by line, as every other message of the program is.
    SetMetadataErrorHook([](const QString& text) {
        // Only the text between CRLF separators goes through EscapeControls; the separators
        // themselves are put back unescaped when the lines are joined.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        for (QString& line : lines) line = EscapeControls(line);
        PrintErr(lines.join(QStringLiteral("\r\n")) + QLatin1Char('\n'));
    });
    const std::vector<std::unique_ptr<Command>> commands = AllCommands();

    // Paths are the bytes the system gave, also where they are not UTF-8.
    QStringList args = NativeArguments(argc, argv);
    // With no arguments at all, only the usage line and the help hint are printed, and the exit
    // code is kUsageError.
    if (args.isEmpty()) {
        PrintErr(UsageLine() + TryHelp());
        return Command::kUsageError;
    }
    const QString name = args.takeFirst();
    // --version, --help and -h are recognised only as the first argument; anywhere later they
    // reach the command's own parser.
    if (name == QLatin1String("--version")) {
        PrintOut(QStringLiteral("varnok-cli %1\n").arg(QLatin1String(kVarnokVersion)));
        return Command::kSuccess;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        PrintOut(OverallHelp(commands));
        return Command::kSuccess;
    }
    // "help" alone prints the overall help; "help NAME" prints that command's help; more than one
    // name is a usage error.
    if (name == QLatin1String("help")) {
        if (args.isEmpty()) {
            PrintOut(OverallHelp(commands));
            return Command::kSuccess;
        }
        if (args.size() > 1) {
            Complain(QString(), Text(Msg::CliHelpTakesOneCommand));
            PrintErr(TryHelp());
            return Command::kUsageError;
        }
        const Command* command = Find(commands, args.first());
        if (!command) return UnknownCommand(args.first());
        PrintOut(command->Help());
        return Command::kSuccess;
    }
    Command* command = Find(commands, name);
    if (!command) return UnknownCommand(name);
    // A std::exception escaping Run is reported under the command's name with exit code kFailure;
    // other exception types are not caught here.
    try {
        return command->Run(args);
    } catch (const std::exception& error) {
        Complain(name, QString::fromUtf8(error.what()));
        return Command::kFailure;
    }
}
