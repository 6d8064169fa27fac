#pragma once
// The subcommands of varnok-cli, one factory per command; main() lists them in this order.

#include "Command.h"

#include <memory>

std::unique_ptr<Command> MakeCleanEmptyCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeOrganizeCommand();
std::unique_ptr<Command> MakeSendCommand();
std::unique_ptr<Command> MakeUndoCommand();
std::unique_ptr<Command> MakeWatchCommand();
