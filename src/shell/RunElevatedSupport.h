#pragma once
// Runs one named action with root rights and carries its 32-bit result code back.
//
// When the process already runs with effective user id 0 the action runs in process. Otherwise a
// second copy of the own executable is started through pkexec with the marker switch and the
// action's parameters; that copy recognises the marker in CheckElevatedStart() before any
// QCoreApplication exists, runs the handler stored in OnElevateProc, reports the full code on its
// standard output and ends. Result codes follow the Windows system error numbering because the
// caller shows them as system error messages.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

using ElevatedTaskProc = quint32 (*)(const QString& params);

// The action handler; empty until the program stores its handler during start-up.
extern ElevatedTaskProc OnElevateProc;

// 32 upper-case hexadecimal digits; on the command line it stands as "/MARKER" or "-MARKER".
extern const char ElevationMarker[];

// Result codes.
inline constexpr quint32 kErrorSuccess = 0;
inline constexpr quint32 kErrorFileNotFound = 2;    // the elevation helper (pkexec) is missing
inline constexpr quint32 kErrorAccessDenied = 5;    // no root rights / authorisation refused
inline constexpr quint32 kErrorGenFailure = 31;     // generic failure, unknown action
inline constexpr quint32 kErrorProcNotFound = 127;  // no handler in OnElevateProc
inline constexpr quint32 kStillActive = 259;        // only while waiting; never a result
inline constexpr quint32 kErrorCancelled = 1223;    // cancelled (silent abort, dismissed prompt)

// Environment variable naming a stand-in for pkexec (an absolute path or a name found in PATH).
inline constexpr char kPkexecEnvVar[] = "VARNOK_PKEXEC";
// First part of the line the second copy prints on standard output: "<prefix><code>\n".
inline constexpr char kResultLinePrefix[] = "varnok-elevated-result: ";

// The operating-system error: message "System Error.  Code: %d.\r\n%s" with the system text for
// the code, or "A call to an OS function failed" for code 0.
// When rights could not be raised at all, raisingRights is set and cause holds what the helper
// (pkexec) said about it, for the caller to show beside the code text.
class OsError : public std::runtime_error {
public:
    explicit OsError(quint32 code, QString cause = {}, bool raisingRights = false);
    quint32 code;
    QString cause;
    bool raisingRights;
};

// The silent abort: ends an action quietly; an elevated copy reports it as 1223.
class SilentAbort : public std::runtime_error {
public:
    SilentAbort();
};

// An error carrying an HRESULT-like 32-bit code; an elevated copy reports that code.
class ComError : public std::runtime_error {
public:
    ComError(const QString& message, quint32 errorCode);
    quint32 errorCode;
};

// A programming error found at run time (for instance RunElevated without a handler).
class AssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// System text for a result code (Windows English texts), empty for a code it does not know.
QString SystemErrorMessage(quint32 code);
[[noreturn]] void RaiseLastOSError(quint32 code);

// Effective user id 0.
bool IsProcessElevated();
// Member of one of the usual administrator groups (sudo, wheel, admin).
bool IsAdminGroupMember();

// args[0] is the program, like QCoreApplication::arguments(). Joins args[1..] without any marker
// switch, each through QuotedParam, separated by single spaces.
QString ElevatedTaskParams(const QStringList& args);
// args[index], enclosed in double quotes with inner quotes doubled when it holds a space
// (CommandLine.h; SplitArguments splits such a string back).
QString QuotedParam(const QStringList& args, int index);

// True when an argument is the marker switch ("/" or "-" + marker, any letter case).
bool IsMarkerSwitch(const QString& arg);

// Called in main() before the application object exists. Returns only when no argument is the
// marker switch; otherwise runs the handler, prints kResultLinePrefix + code on standard output and
// ends the process with the code as exit status (255 for a code above 255), needing neither a
// display nor any environment variable.
void CheckElevatedStart(int argc, char** argv);

// The code CheckElevatedStart ends the process with, for these arguments (args[0] = program).
// Exposed so the mapping of rights, handler results and exceptions can be tested in process.
quint32 ElevatedStartCode(const QStringList& args);

// Runs the action. `wait` is one event-loop step (QCoreApplication::processEvents) that the
// launcher runs between polls; the launcher sleeps briefly between polls itself. Throws OsError
// (raisingRights set) when the launch fails: 2 pkexec missing, 1223 prompt dismissed, 5
// authorisation refused or no answer from the authority; its cause is what pkexec wrote on its
// error output, which also goes on to this process's error output.
quint32 RunElevated(const QString& params, const std::function<void()>& wait);

// Full path of the running executable (/proc/self/exe); usable before QCoreApplication exists.
QString OwnExecutablePath();
