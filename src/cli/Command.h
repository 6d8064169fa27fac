#pragma once
// varnok-cli subcommands. Each is a small class in a source file of its own; main() lists them
// (Commands.h) and dispatches on the first argument. A command declares its options as data and
// the base parses them with QCommandLineParser, so "--opt=value", "--opt value" and "--" mean the
// same for every command.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

class Command {
public:
    // Exit statuses shared by every subcommand.
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsageError = 2;

    virtual ~Command() = default;
    virtual QString Name() const = 0;
    virtual QString Summary() const = 0;   // one line for the overall usage text
    virtual QString Synopsis() const = 0;  // what follows "varnok-cli NAME" on the usage line
    // The help below the usage line and above the option list; ends with a line break.
    virtual QString Description() const = 0;
    // The help below the option list (outputs, exit statuses); ends with a line break.
    virtual QString Epilogue() const = 0;
    // The options, without -h/--help, which every command has.
    virtual QList<QCommandLineOption> Options() const { return {}; }

    // The full help text of this command.
    QString Help() const;

    // Parses args (the arguments after the command's name) and runs the command: --help prints
    // the help, a usage error prints a short complaint, the usage line and where the help is.
    int Run(const QStringList& args);

protected:
    // Runs the command after a successful parse; the positional arguments are in
    // parser.positionalArguments().
    virtual int Execute(const QCommandLineParser& parser) = 0;

    // Prints "varnok-cli NAME: message", the usage line and "Try 'varnok-cli NAME --help'" to
    // stderr; returns kUsageError.
    int UsageError(const QString& message) const;

    // Prints "varnok-cli NAME: message" to stderr.
    void Complain(const QString& message) const;

private:
    QString UsageLine() const;
    QString ParseErrorText(const QCommandLineParser& parser, const QStringList& args) const;
};
