#include "Command.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

QString OverallUsage()
{
    QString text = QStringLiteral("Usage: varnok-cli COMMAND [ARGS...]\n\nCommands:\n");
    std::vector<const Command*> commands;
    for (const auto& command : Command::All()) commands.push_back(command.get());
    std::sort(commands.begin(), commands.end(),
              [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
    for (const Command* command : commands)
        text += QStringLiteral("  %1  %2\n").arg(command->Name(), -12).arg(command->Summary());
    text += QStringLiteral("\nRun 'varnok-cli COMMAND --help' for the options of a command.\n");
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Varnok"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintErr(OverallUsage());
        return Command::kUsageError;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        PrintOut(OverallUsage());
        return Command::kSuccess;
    }
    Command* command = Command::Find(name);
    if (!command) {
        PrintErr(QStringLiteral("varnok-cli: unknown command '%1'\n\n").arg(name));
        PrintErr(OverallUsage());
        return Command::kUsageError;
    }
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        PrintOut(command->Usage());
        return Command::kSuccess;
    }
    try {
        return command->Execute(args);
    } catch (const std::exception& error) {
        PrintErr(QStringLiteral("varnok-cli %1: %2\n").arg(name, QString::fromUtf8(error.what())));
        return Command::kFailure;
    }
}
