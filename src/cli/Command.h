#pragma once
// varnok-cli subcommands. Each subcommand is a small class in a source file of its own that
// registers itself with VARNOK_REGISTER_COMMAND; main() dispatches on the first argument.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Command {
public:
    // Exit statuses shared by every subcommand.
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsageError = 2;

    virtual ~Command() = default;
    virtual QString Name() const = 0;
    virtual QString Summary() const = 0;  // one line for the overall usage text
    virtual QString Usage() const = 0;    // full usage of this subcommand, ends with a line break
    // args are the arguments after the subcommand's name.
    virtual int Execute(const QStringList& args) = 0;

    static bool Register(std::unique_ptr<Command> command);
    static const std::vector<std::unique_ptr<Command>>& All();
    static Command* Find(const QString& name);

protected:
    // Prints the usage text of this command with an error line on stderr; returns kUsageError.
    int UsageError(const QString& message) const;
};

// Output helpers: UTF-8 to stdout / stderr, flushed.
void PrintOut(const QString& text);
void PrintErr(const QString& text);

#define VARNOK_REGISTER_COMMAND(Class) \
    static const bool kRegistered##Class = Command::Register(std::make_unique<Class>())
