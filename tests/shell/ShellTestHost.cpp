// Stand-in for the program's main() in the shell tests: it stores the context-menu handler and
// runs the start-up check first, exactly as the program does, before any application object.
//
// Without the marker it offers two more modes:
//   shell_test_host --run-elevated PARAMS   the "first copy": runs RunElevated(PARAMS) and prints
//                                           "result=<code>" or "error=<code>" and "waits=<n>";
//   shell_test_host --run-shell-action PARAMS  what the registration buttons run
//                                           (RunShellMenuAction); prints "result=<code>",
//                                           "error=<code>" or "refused=<message>";
//   shell_test_host --rights                prints "elevated=<0|1> admin=<0|1>".
// Parameters of the form "/host-code N" and "/host-throw abort|com N|os N|other" make the handler
// return or throw what a test needs to see carried through the second copy; everything else goes
// to ShellMenuAction.

#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

quint32 HostAction(const QString& params)
{
    const QStringList parts = params.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() == 2 && parts[0] == QLatin1String("/host-code")) return parts[1].toUInt(nullptr, 0);
    if (!parts.isEmpty() && parts[0] == QLatin1String("/host-throw")) {
        const QString kind = parts.value(1);
        const quint32 code = parts.value(2).toUInt(nullptr, 0);
        if (kind == QLatin1String("abort")) throw SilentAbort();
        if (kind == QLatin1String("com")) throw ComError(QStringLiteral("COM error"), code);
        if (kind == QLatin1String("os")) RaiseLastOSError(code);
        throw std::runtime_error("some other failure");
    }
    return ShellMenuAction(params);
}

}  // namespace

int main(int argc, char** argv)
{
    OnElevateProc = HostAction;
    CheckElevatedStart(argc, argv);

    // The tests start this host with only its effective user switched to an unprivileged one, the
    // way a desktop user's program looks to the launcher while the stand-in for pkexec can still
    // regain root; Qt refuses such a start unless told otherwise.
    QCoreApplication::setSetuidAllowed(true);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--run-elevated")) {
        int waits = 0;
        try {
            const quint32 code = RunElevated(args[2], [&waits]() {
                ++waits;
                QCoreApplication::processEvents();
            });
            std::printf("result=%u\n", static_cast<unsigned>(code));
        } catch (const OsError& error) {
            std::printf("error=%u\n%s\n", static_cast<unsigned>(error.code), error.what());
        }
        std::printf("waits=%d\n", waits);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--run-shell-action")) {
        try {
            const quint32 code = RunShellMenuAction(args[2], [] { QCoreApplication::processEvents(); });
            std::printf("result=%u\n", static_cast<unsigned>(code));
        } catch (const OsError& error) {
            std::printf("error=%u\n", static_cast<unsigned>(error.code));
        } catch (const ShellPrefixRefused& error) {
            std::printf("refused=%s\n", error.what());
        }
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--rights")) {
        std::printf("elevated=%d admin=%d\n", IsProcessElevated() ? 1 : 0, IsAdminGroupMember() ? 1 : 0);
        return 0;
    }
    std::printf("normal start\n");
    return 0;
}
