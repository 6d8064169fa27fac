#pragma once
// The Windows-style command line that the launcher hands to its second copy and that the
// context-menu keys store: arguments separated by blanks, an argument in double quotes may hold
// blanks, and "" inside the quotes stands for one double quote.

#include <QString>
#include <QStringList>

enum class Quoting {
    WhenSpaced,  // quoted only when it holds a space; an argument without one passes unchanged
    Always,
};

// The argument in double quotes with every inner double quote doubled, or unchanged (see Quoting).
QString QuoteArgument(const QString& arg, Quoting when);

// Splits a command line back into its arguments. Characters up to U+0020 separate; an argument
// that starts with '"' runs to the matching quote, and characters that follow it up to the next
// blank still belong to it.
QStringList SplitArguments(const QString& commandLine);
