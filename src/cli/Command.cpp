#include "Command.h"

#include <cstdio>

namespace {

std::vector<std::unique_ptr<Command>>& Table()
{
    static std::vector<std::unique_ptr<Command>> table;
    return table;
}

}  // namespace

bool Command::Register(std::unique_ptr<Command> command)
{
    Table().push_back(std::move(command));
    return true;
}

const std::vector<std::unique_ptr<Command>>& Command::All()
{
    return Table();
}

Command* Command::Find(const QString& name)
{
    for (const auto& command : Table())
        if (command->Name() == name) return command.get();
    return nullptr;
}

int Command::UsageError(const QString& message) const
{
    if (!message.isEmpty()) PrintErr(QStringLiteral("varnok-cli %1: %2\n").arg(Name(), message));
    PrintErr(Usage());
    return kUsageError;
}

void PrintOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, bytes.size(), stdout);
    fflush(stdout);
}

void PrintErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, bytes.size(), stderr);
    fflush(stderr);
}
