// The argument splitting of the command lines the elevated second copy is started with and the
// context-menu entries store. The input is taken as UTF-16 text, once as a command line and once
// as a list of arguments separated by zero units. Properties: arguments quoted always split back
// to themselves; the parameter string of the second copy splits back to its arguments wherever
// the launcher's quoting (only arguments holding a space) can carry them; splitting what was
// split and quoted again changes nothing.

#include "FuzzCheck.h"
#include "shell/CommandLine.h"
#include "shell/RunElevatedSupport.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace {

QString Joined(const QStringList& args, Quoting when)
{
    QStringList quoted;
    for (const QString& arg : args) quoted.append(QuoteArgument(arg, when));
    return quoted.join(QLatin1Char(' '));
}

// An argument that the launcher passes unquoted comes back whole only when nothing in it
// separates arguments or opens a quote.
bool CarriedUnquoted(const QString& arg)
{
    if (arg.isEmpty() || arg.front() == QLatin1Char('"')) return false;
    for (const QChar c : arg)
        if (c.unicode() <= 32) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));

    // Any command line: split, quoted again, split again.
    const QStringList split = SplitArguments(text);
    FUZZ_CHECK(SplitArguments(Joined(split, Quoting::Always)) == split);

    // Any arguments, quoted always.
    const QStringList args = text.split(QChar(0));
    FUZZ_CHECK(SplitArguments(Joined(args, Quoting::Always)) == args);

    // The second copy: argument 0 is the program, the marker switch is dropped wherever it stands.
    QStringList argv{QStringLiteral("/usr/bin/varnok")};
    argv += args;
    argv.insert(argv.size() / 2 + 1, QStringLiteral("/") + QLatin1String(ElevationMarker));
    QStringList expected;
    bool carried = true;
    for (const QString& arg : args) {
        if (IsMarkerSwitch(arg)) continue;
        if (!arg.contains(QLatin1Char(' ')) && !CarriedUnquoted(arg)) carried = false;
        expected.append(arg);
    }
    if (carried) FUZZ_CHECK(SplitArguments(ElevatedTaskParams(argv)) == expected);
    return 0;
}
