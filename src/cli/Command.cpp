/*
 * Gives every subcommand the same help layout, argument parsing and error reporting, built from
 * the derived command's name, texts and options. Run first scans for -h/--help, then parses with
 * QCommandLineParser and either calls Execute or turns the failure into a usage error. Help lists
 * the command's options plus -h/--help, with every description aligned in one column.
 * ParseErrorText replays the parser's scan to name the option that lacked or wrongly carried a
 * value, and falls back to the parser's own text.
 */
#include "Command.h"

#include "run/Console.h"

namespace {

// This single option object is built on first use; Help lists it and Run registers it. It has no
// description, so Help substitutes Msg::CliHelpOption.
const QCommandLineOption& HelpOption()
{
    static const QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    return option;
}

// "-o, --output DIR" as the option list shows it.
QString OptionLabel(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) label += QLatin1Char(' ') + option.valueName();
    return label;
}

}  // namespace

QString Command::UsageLine() const
{
    return Text(Msg::CliCommandUsage).arg(Name(), Synopsis());
}

QString Command::Help() const
{
    QString text = UsageLine() + QLatin1Char('\n') + Description();
    QList<QCommandLineOption> options = Options();
    options << HelpOption();
    QStringList labels;
    qsizetype width = 0;
    for (const QCommandLineOption& option : options) {
        labels << OptionLabel(option);
        // width is the length of the longest label, so every description starts in the same
        // column.
        width = std::max(width, labels.last().size());
    }
    text += QLatin1Char('\n');
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString description = options.at(i).names().contains(QStringLiteral("help"))
            ? Text(Msg::CliHelpOption)
            : options.at(i).description();
        // A long description continues on lines indented to its column.
        QString indented = description;
        // Continuation lines are indented by width + 4: two spaces before the label, the label
        // padded to width, then two spaces. With width 16 they start at column 20.
        indented.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(width + 4, QLatin1Char(' ')));
        // A negative field width makes QString::arg left-align, padding the label with spaces on
        // its right.
        text += QStringLiteral("  %1  %2\n").arg(labels.at(i), -static_cast<int>(width)).arg(indented);
    }
    return text + QLatin1Char('\n') + Epilogue();
}

int Command::Run(const QStringList& args)
{
    // --help wins wherever it stands before "--", even beside a mistake.
    for (const QString& arg : args) {
        // Anything after "--" is positional, so a literal "--help" there is not a request for
        // help.
        if (arg == QLatin1String("--")) break;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            PrintOut(Help());
            return kSuccess;
        }
    }
    QCommandLineParser parser;
    // This makes "-yes" read as "--yes" rather than as the three flags -y, -e and -s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Options());
    parser.addOption(HelpOption());
    // The parser expects the program name first, so one is put before the command's arguments.
    if (!parser.parse(QStringList{QStringLiteral("varnok-cli")} + args))
        return UsageError(ParseErrorText(parser, args));
    return Execute(parser);
}

QString Command::ParseErrorText(const QCommandLineParser& parser, const QStringList& args) const
{
    // Unknown options are reported before anything else, using the first name the parser did not
    // know.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return Text(Msg::CliUnknownOption).arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    // The parser stops at the first mistake; find it in the same order.
    const QList<QCommandLineOption> options = Options();
    auto find = [&](const QString& name) -> const QCommandLineOption* {
        for (const QCommandLineOption& option : options)
            if (option.names().contains(name)) return &option;
        return nullptr;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--")) break;
        // Positionals and a lone "-" are skipped; names that are not this command's options are
        // also passed over here.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) continue;
        const QString body = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QCommandLineOption* option = find(equals < 0 ? body : body.left(equals));
        if (!option) continue;
        const bool takesValue = !option->valueName().isEmpty();
        if (!takesValue && equals >= 0)
            return Text(Msg::CliOptionTakesNoValue).arg(arg.left(arg.indexOf(QLatin1Char('='))));
        if (takesValue && equals < 0) {
            if (i + 1 >= args.size()) return Text(Msg::CliOptionNeedsValue).arg(arg, option->valueName());
            // The next argument is this option's value and is not examined as an option: in
            // "--output --yes", "--yes" is the value.
            ++i;
        }
    }
    // If the replay finds nothing, the parser's own message stands.
    return parser.errorText();
}

int Command::UsageError(const QString& message) const
{
    // With an empty message, only the usage line and the help hint are printed.
    if (!message.isEmpty()) Complain(message);
    PrintErr(UsageLine());
    PrintErr(Text(Msg::CliTryCommandHelp).arg(Name()));
    return kUsageError;
}

void Command::Complain(const QString& message) const
{
    ::Complain(Name(), message);
}
