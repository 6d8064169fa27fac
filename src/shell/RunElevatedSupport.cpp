#include "shell/RunElevatedSupport.h"

#include "shell/CommandLine.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <grp.h>
#include <limits.h>
#include <unistd.h>
#include <vector>

ElevatedTaskProc OnElevateProc = nullptr;
const char ElevationMarker[] = "5E9A17F3C2D84B06A1F7E3D92C4B8A61";

namespace {

// Between two polls of the second copy the launcher blocks this long at most, so waiting for a
// password prompt does not keep a core busy while window events still get handled promptly.
constexpr int kPollIntervalMs = 25;

// Linux exit statuses hold 8 bits; a code that does not fit is carried by the report line only.
constexpr int kExitStatusForWideCode = 255;

// pkexec's own exit statuses when it did not run the program.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

// How much of the helper's error output is kept, and how many of its last lines are shown.
constexpr qsizetype kMaxKeptErrorBytes = 4096;
constexpr qsizetype kShownErrorLines = 3;

// The last few lines the helper wrote, without empty ones and control characters.
QString LastLines(const QByteArray& output)
{
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        QString clean;
        for (const QChar c : line)
            if (!c.isNonCharacter() && c.category() != QChar::Other_Control) clean += c;
        clean = clean.trimmed();
        if (!clean.isEmpty()) lines.append(clean);
    }
    return lines.mid(qMax<qsizetype>(0, lines.size() - kShownErrorLines)).join(QLatin1Char('\n'));
}

QString MarkerSwitch(QChar lead)
{
    return lead + QLatin1String(ElevationMarker);
}

QString OsErrorText(quint32 code)
{
    if (code == 0) return QStringLiteral("A call to an OS function failed");
    // The code is printed as the signed 32-bit value a "%d" of the system's error variable gives.
    return QStringLiteral("System Error.  Code: %1.\r\n%2")
        .arg(static_cast<qint32>(code))
        .arg(SystemErrorMessage(code));
}

// The program that raises rights: a stand-in named by VARNOK_PKEXEC, else pkexec from PATH.
QString ElevationLauncher()
{
    QString name = qEnvironmentVariable(kPkexecEnvVar);
    if (name.isEmpty()) name = QStringLiteral("pkexec");
    if (name.startsWith(QLatin1Char('/'))) return QFile::exists(name) ? name : QString();
    return QStandardPaths::findExecutable(name);
}

// The code the second copy reported on its standard output, when it reported one.
bool ReportedCode(const QByteArray& output, quint32* code)
{
    bool found = false;
    const QByteArray prefix(kResultLinePrefix);
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(prefix)) continue;
        bool ok = false;
        const quint32 value = line.mid(prefix.size()).trimmed().toUInt(&ok);
        if (ok) {
            *code = value;
            found = true;
        }
    }
    return found;
}

}  // namespace

OsError::OsError(quint32 code, QString cause, bool raisingRights)
    : std::runtime_error(OsErrorText(code).toStdString()),
      code(code),
      cause(std::move(cause)),
      raisingRights(raisingRights)
{}

SilentAbort::SilentAbort() : std::runtime_error("Operation aborted")
{}

ComError::ComError(const QString& message, quint32 errorCode)
    : std::runtime_error(message.toStdString()),
      errorCode(errorCode)
{}

QString SystemErrorMessage(quint32 code)
{
    switch (code) {
    case 0: return QStringLiteral("The operation completed successfully.");
    case 1: return QStringLiteral("Incorrect function.");
    case 2: return QStringLiteral("The system cannot find the file specified.");
    case 3: return QStringLiteral("The system cannot find the path specified.");
    case 5: return QStringLiteral("Access is denied.");
    case 8: return QStringLiteral("Not enough memory resources are available to process this command.");
    case 31: return QStringLiteral("A device attached to the system is not functioning.");
    case 87: return QStringLiteral("The parameter is incorrect.");
    case 127: return QStringLiteral("The specified procedure could not be found.");
    case 259: return QStringLiteral("No more data is available.");
    case 1223: return QStringLiteral("The operation was canceled by the user.");
    case 0x80004001u: return QStringLiteral("Not implemented");
    case 0x80004005u: return QStringLiteral("Unspecified error");
    case 0x8000FFFFu: return QStringLiteral("Catastrophic failure");
    case 0x80070005u: return QStringLiteral("Access is denied.");
    case 0x80070057u: return QStringLiteral("The parameter is incorrect.");
    default: return QString();
    }
}

void RaiseLastOSError(quint32 code)
{
    throw OsError(code);
}

bool IsProcessElevated()
{
    return geteuid() == 0;
}

bool IsAdminGroupMember()
{
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? count : 0);
    if (count > 0 && getgroups(count, groups.data()) < 0) return false;
    groups.push_back(getegid());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        const group* entry = getgrnam(name);
        if (!entry) continue;
        for (gid_t gid : groups)
            if (gid == entry->gr_gid) return true;
    }
    return false;
}

bool IsMarkerSwitch(const QString& arg)
{
    if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-'))) return false;
    return arg.mid(1).compare(QLatin1String(ElevationMarker), Qt::CaseInsensitive) == 0;
}

QString QuotedParam(const QStringList& args, int index)
{
    if (index < 0 || index >= args.size()) return QString();
    return QuoteArgument(args[index], Quoting::WhenSpaced);
}

QString ElevatedTaskParams(const QStringList& args)
{
    const QString slash = MarkerSwitch(QLatin1Char('/'));
    const QString dash = MarkerSwitch(QLatin1Char('-'));
    QString result;
    for (int i = 1; i < args.size(); ++i) {
        const QString upper = args[i].toUpper();
        if (upper == slash || upper == dash) continue;
        result += QuotedParam(args, i) + QLatin1Char(' ');
    }
    qsizetype begin = 0;
    qsizetype end = result.size();
    while (begin < end && result[begin].unicode() <= 32) ++begin;
    while (end > begin && result[end - 1].unicode() <= 32) --end;
    return result.mid(begin, end - begin);
}

QString OwnExecutablePath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
}

quint32 ElevatedStartCode(const QStringList& args)
{
    quint32 code = kErrorGenFailure;
    try {
        if (!IsProcessElevated())
            code = kErrorAccessDenied;
        else if (!OnElevateProc)
            code = kErrorProcNotFound;
        else
            code = OnElevateProc(ElevatedTaskParams(args));
    } catch (const SilentAbort&) {
        code = kErrorCancelled;
    } catch (const ComError& error) {
        // An error object that carries "success" must not be reported as success.
        code = error.errorCode != 0 ? error.errorCode : kErrorGenFailure;
    } catch (const OsError& error) {
        // Passing the system error on tells the first copy more than a generic failure would.
        code = error.code != 0 ? error.code : kErrorGenFailure;
    } catch (...) {
        code = kErrorGenFailure;
    }
    if (code == kStillActive) code = kErrorGenFailure;
    return code;
}

void CheckElevatedStart(int argc, char** argv)
{
    QStringList args;
    bool marked = false;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
        if (i > 0 && IsMarkerSwitch(args.back())) marked = true;
    }
    if (!marked) return;

    const quint32 code = ElevatedStartCode(args);
    std::printf("%s%u\n", kResultLinePrefix, static_cast<unsigned>(code));
    std::fflush(stdout);
    // End at once: no static destructors, no window, nothing else of the program runs.
    _exit(code <= 255 ? static_cast<int>(code) : kExitStatusForWideCode);
}

quint32 RunElevated(const QString& params, const std::function<void()>& wait)
{
    if (!OnElevateProc)
        throw AssertionFailed("OnElevateProc must be assigned before calling RunElevated (RunElevatedSupport.cpp)");
    if (IsProcessElevated()) return OnElevateProc ? OnElevateProc(params) : kErrorProcNotFound;

    const QString launcher = ElevationLauncher();
    const QString program = OwnExecutablePath();
    if (launcher.isEmpty() || program.isEmpty()) throw OsError(kErrorFileNotFound, {}, true);

    // The second copy's arguments are the marker switch followed by the action's parameters,
    // split back into the arguments they were joined from. No shell is involved anywhere.
    QStringList arguments{program};
    arguments += SplitArguments(QStringLiteral("/%1 %2").arg(QLatin1String(ElevationMarker), params));

    QProcess process;
    process.setProgram(launcher);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The helper's complaints are kept for the caller (and passed on to this process's stderr):
    // "Error getting authority: ... Could not connect" is the reason a user needs to see.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray errors;
    auto takeErrors = [&] {
        const QByteArray chunk = process.readAllStandardError();
        std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
        errors += chunk;
        // Only the end is shown; a helper that writes without end cannot fill the memory.
        if (errors.size() > kMaxKeptErrorBytes) errors.remove(0, errors.size() - kMaxKeptErrorBytes);
    };
    process.start();
    if (!process.waitForStarted(-1)) throw OsError(kErrorFileNotFound, process.errorString(), true);

    while (process.state() != QProcess::NotRunning) {
        if (wait) wait();
        process.waitForFinished(kPollIntervalMs);
        takeErrors();
    }
    takeErrors();

    quint32 code = kErrorGenFailure;
    if (ReportedCode(process.readAllStandardOutput(), &code)) return code == kStillActive ? kErrorGenFailure : code;
    if (process.exitStatus() == QProcess::NormalExit) {
        const QString cause = LastLines(errors);
        if (process.exitCode() == kPkexecDismissed) throw OsError(kErrorCancelled, cause, true);
        if (process.exitCode() == kPkexecNotAuthorised) throw OsError(kErrorAccessDenied, cause, true);
    }
    return kErrorGenFailure;
}
