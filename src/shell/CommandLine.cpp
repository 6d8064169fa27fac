/*
 * Writes and reads back quoted command-line arguments: an argument quoted with Quoting::Always is
 * read back by SplitArguments as one argument, with doubled quotes made single again.
 */
#include "shell/CommandLine.h"

QString QuoteArgument(const QString& arg, Quoting when)
{
    // Only a space triggers quoting here; an argument holding a tab or a quote but no space is
    // returned as it is.
    if (when == Quoting::WhenSpaced && !arg.contains(QLatin1Char(' '))) return arg;
    QString quoted = arg;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList SplitArguments(const QString& commandLine)
{
    QStringList args;
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    while (i < n) {
        while (i < n && commandLine[i].unicode() <= 32) ++i;
        if (i >= n) break;
        QString arg;
        if (commandLine[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (commandLine[i] == QLatin1Char('"')) {
                    // Inside quotes, "" adds one quote and the argument goes on: "a""b" gives a"b.
                    if (i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
                        arg += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                arg += commandLine[i++];
            }
        }
        while (i < n && commandLine[i].unicode() > 32) arg += commandLine[i++];
        args << arg;
    }
    return args;
}
