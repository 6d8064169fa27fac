// The start-up check and the launcher with real processes: the program started with the marker
// switch as root and as an unprivileged user, and the launcher driving a stand-in for pkexec.

#include "ShellTestSupport.h"

#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"
#include "shell/ShellRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <grp.h>

using namespace shelltest;

namespace {

// The program whose main() stores the handler and runs the start-up check.
const QString kProgram = QStringLiteral(VARNOK_SHELL_PROGRAM);
// The test host: the same start-up, plus the modes the launcher tests need.
const QString kHost = QStringLiteral(VARNOK_SHELL_TEST_HOST);
const QString kRegister = QLatin1String(kRegisterSwitch);
const QString kUnregister = QLatin1String(kUnregisterSwitch);
const QString kSetpriv = QStringLiteral("/usr/bin/setpriv");

// A program started with an effective user id other than its real one cannot be checked by the
// sanitizers: the system no longer lets it read its own /proc/self/environ (so their options,
// leak checking off among them, are not seen) nor be traced (which the leak check at its end
// needs), and the check ends it with an error. Those runs are left to the plain build.
#ifdef VARNOK_SANITIZED_BUILD
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
constexpr char kNoSanitizerWithEffectiveUser[] =
    "a sanitized program cannot run under an effective user id other than its real one";
const QStringList kAsNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")};

std::optional<quint32> Reported(const QString& out)
{
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(QLatin1String(kResultLinePrefix)) +
                                      QStringLiteral("(\\d+)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(out);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toUInt();
}

int ExitStatusFor(quint32 code)
{
    return code <= 255 ? static_cast<int>(code) : 255;
}

// What pkexec leaves a program is even less than this: no display, no session, no PATH.
QProcessEnvironment CleanEnvironment(const QString& prefix)
{
    QProcessEnvironment env;
    env.insert(QLatin1String(kShellPrefixEnvVar), prefix);
    return env;
}

bool NobodyCanRun(const QString& program)
{
    if (!QFile::exists(kSetpriv)) return false;
    const ProcessResult result = RunProcess(
        kSetpriv, kAsNobody + QStringList{QStringLiteral("/usr/bin/test"), QStringLiteral("-x"), program},
        QProcessEnvironment::systemEnvironment());
    return result.started && !result.crashed && result.exitCode == 0;
}

class ElevatedProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Unprivileged copies must reach the stand-in launcher in here.
        QFile::setPermissions(m_dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QStringList EntriesBelow(const QString& prefix) const
    {
        QStringList files = Snapshot(prefix).keys();
        files.removeAll(QStringLiteral("applications/mimeinfo.cache"));
        return files;
    }
    bool Registered(const QString& prefix) const
    {
        ShellRegistry registry(prefix);
        return !registry.FilesOfKey(QStringLiteral("Directory\\shell\\varnok")).isEmpty() &&
            !registry.FilesOfKey(QStringLiteral("SystemFileAssociations\\.epub\\shell\\") + ShellMenuCaption).isEmpty();
    }

    QTemporaryDir m_dir;
};

TEST_F(ElevatedProcess, RootCopyWithTheMarkerRunsTheActionAndEndsWithItsCode)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "the elevated copy needs root rights";
    const struct {
        const char* name;
        QStringList args;
        quint32 code;
        bool writes;
    } cases[] = {
        {"marker first", {Marker(), kRegister}, 0, true},
        {"marker last, dash, lower case", {kRegister, Marker(QLatin1Char('-'), true)}, 0, true},
        {"every marker dropped", {Marker(), Marker(QLatin1Char('-')), kRegister}, 0, true},
        {"switch in capitals", {Marker(), kRegister.toUpper()}, 31, false},
        {"no action", {Marker()}, 31, false},
        {"extra argument", {Marker(), kRegister, QStringLiteral("extra")}, 31, false},
        {"removal of nothing", {Marker(), kUnregister}, 0, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString prefix = Path(QStringLiteral("share%1").arg(++n));
        const ProcessResult result = RunProcess(kProgram, c.args, CleanEnvironment(prefix));
        ASSERT_TRUE(result.started) << c.name;
        EXPECT_FALSE(result.crashed) << c.name << result.err.toStdString();
        EXPECT_EQ(result.exitCode, ExitStatusFor(c.code)) << c.name << result.err.toStdString();
        EXPECT_EQ(Reported(result.out), c.code) << c.name;
        EXPECT_EQ(Registered(prefix), c.writes) << c.name;
        if (!c.writes) {
            EXPECT_TRUE(EntriesBelow(prefix).isEmpty()) << c.name;
        }
    }

    // And the same program takes the entries away again.
    const QString prefix = Path(QStringLiteral("share1"));
    const ProcessResult removal = RunProcess(kProgram, {Marker(), kUnregister}, CleanEnvironment(prefix));
    EXPECT_EQ(removal.exitCode, 0);
    EXPECT_TRUE(EntriesBelow(prefix).isEmpty());
}

TEST_F(ElevatedProcess, UnprivilegedCopyWithTheMarkerEndsWithAccessDeniedAndNoWindow)
{
    // Run as it is when the test itself has no root rights, else switched to an unprivileged user.
    if (RunningAsRoot() && !NobodyCanRun(kProgram))
        GTEST_SKIP() << "the build folder is not readable by an unprivileged user";
    const QString prefix = Path(QStringLiteral("share"));
    // No display in the environment: a copy that tried to open a window would fail differently.
    const ProcessResult result = RunningAsRoot()
        ? RunProcess(kSetpriv, kAsNobody + QStringList{kProgram, Marker(), kRegister}, CleanEnvironment(prefix))
        : RunProcess(kProgram, {Marker(), kRegister}, CleanEnvironment(prefix));
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.crashed) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 5) << result.err.toStdString();
    EXPECT_EQ(Reported(result.out), 5u);
    EXPECT_FALSE(QFileInfo::exists(prefix));
}

TEST_F(ElevatedProcess, WithoutTheMarkerTheSwitchIsAnOrdinaryArgument)
{
    const QString prefix = Path(QStringLiteral("share"));
    const ProcessResult result = RunProcess(kHost, {kRegister, QLatin1String(ElevationMarker)},
                                            CleanEnvironment(prefix));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QStringLiteral("normal start\n"));
    EXPECT_FALSE(QFileInfo::exists(prefix));
}

TEST_F(ElevatedProcess, HandlerResultsAndExceptionsBecomeTheReportedCode)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "the handler runs only with root rights";
    const struct {
        QStringList params;
        quint32 code;
    } cases[] = {
        {{QStringLiteral("/host-code"), QStringLiteral("0")}, 0},
        {{QStringLiteral("/host-code"), QStringLiteral("42")}, 42},
        {{QStringLiteral("/host-code"), QStringLiteral("259")}, 31},
        {{QStringLiteral("/host-code"), QStringLiteral("1223")}, 1223},
        {{QStringLiteral("/host-throw"), QStringLiteral("abort")}, 1223},
        {{QStringLiteral("/host-throw"), QStringLiteral("com"), QStringLiteral("0x80004005")}, 0x80004005u},
        {{QStringLiteral("/host-throw"), QStringLiteral("os"), QStringLiteral("5")}, 5},
        {{QStringLiteral("/host-throw"), QStringLiteral("other")}, 31},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(kHost, QStringList{Marker()} + c.params,
                                                CleanEnvironment(Path(QStringLiteral("share"))));
        const std::string name = c.params.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(result.started) << name;
        EXPECT_EQ(result.exitCode, ExitStatusFor(c.code)) << name;
        EXPECT_EQ(Reported(result.out), c.code) << name;
    }
}

TEST_F(ElevatedProcess, NoProgramPathCanInjectAnArgumentIntoTheEntries)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "the elevated copy needs root rights";
    const QString folder = Path(QStringLiteral("odd \"dir\" $HOME `id` 100% %f a\\b;c"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/varnok host");
    ASSERT_TRUE(QFile::copy(kHost, program));
    QFile::setPermissions(program, QFile::permissions(kHost));
    WriteTextFile(folder + QStringLiteral("/varnok host.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");

    const QString prefix = Path(QStringLiteral("share"));
    const ProcessResult result = RunProcess(program, {Marker(), kRegister}, CleanEnvironment(prefix));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    int execLines = 0;
    for (const QString& file : EntriesBelow(prefix)) {
        for (const DesktopGroup& group : ParseDesktopFile(prefix + QLatin1Char('/') + file)) {
            if (group.name.startsWith(QStringLiteral("X-Varnok"))) continue;  // the raw key values
            if (group.entries.contains(QStringLiteral("Icon"))) {
                EXPECT_EQ(group.entries.value(QStringLiteral("Icon")), folder + QStringLiteral("/varnok host.svg"));
            }
            if (!group.entries.contains(QStringLiteral("Exec"))) continue;
            ++execLines;
            const QString exec = group.entries.value(QStringLiteral("Exec"));
            QString error;
            const QStringList args = ParseExec(exec, &error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString() << ": " << exec.toStdString();
            ASSERT_EQ(args.size(), 2) << exec.toStdString();
            EXPECT_EQ(args[0], program);
            EXPECT_TRUE(args[1] == QLatin1String("%f") || args[1] == QLatin1String("%F"));
            if (HaveDesktopFileValidate()) {
                EXPECT_EQ(ExecValidatorErrors(exec, m_dir.path()), QStringList()) << exec.toStdString();
            }
        }
    }
    // Three file-manager formats for each entry: the folders' and each book type's.
    EXPECT_EQ(execLines, 3 * (BookMenuExtensions().size() + 1));
}

TEST_F(ElevatedProcess, RightsTestsFollowTheUserAndGroups)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "switching users needs root rights";
    if (!NobodyCanRun(kHost)) GTEST_SKIP() << "the build folder is not readable by an unprivileged user";
    std::optional<gid_t> adminGroup;
    for (const char* name : {"sudo", "wheel", "admin"})
        if (const group* entry = getgrnam(name); entry && !adminGroup) adminGroup = entry->gr_gid;

    struct Case {
        const char* name;
        QStringList setpriv;
        QString expected;
    };
    std::vector<Case> cases = {
        {"root",
         {QStringLiteral("--reuid=0"), QStringLiteral("--regid=0"), QStringLiteral("--clear-groups")},
         QStringLiteral("elevated=1 admin=0")},
        {"nobody", kAsNobody, QStringLiteral("elevated=0 admin=0")},
        // Only the effective user counts, not a real user id that is still 0.
        {"effective nobody",
         {QStringLiteral("--euid=65534"), QStringLiteral("--egid=65534"), QStringLiteral("--clear-groups")},
         QStringLiteral("elevated=0 admin=0")},
    };
    if (adminGroup) {
        const QString gid = QString::number(*adminGroup);
        cases.push_back(
            {"supplementary admin group",
             {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--groups=") + gid},
             QStringLiteral("elevated=0 admin=1")});
        cases.push_back(
            {"primary admin group",
             {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=") + gid, QStringLiteral("--clear-groups")},
             QStringLiteral("elevated=0 admin=1")});
    }
    for (const Case& c : cases) {
        if (kSanitizedBuild && c.setpriv.first().startsWith(QLatin1String("--euid"))) {
            std::cout << c.name << ": " << kNoSanitizerWithEffectiveUser << "\n";
            continue;
        }
        const ProcessResult result = RunProcess(kSetpriv, c.setpriv + QStringList{kHost, QStringLiteral("--rights")},
                                                QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(result.out.trimmed(), c.expected) << c.name << result.err.toStdString();
    }
}

// The launcher in a first copy without root rights, with a stand-in for pkexec that behaves as the
// test asks: it runs the second copy as root or as an unprivileged user, or ends like pkexec does
// when the prompt is dismissed (126) or authorisation fails (127), or dies without a report.
class Launcher : public ElevatedProcess {
protected:
    void SetUp() override
    {
        ElevatedProcess::SetUp();
        if (RunningAsRoot() && !NobodyCanRun(kHost))
            GTEST_SKIP() << "the build folder is not readable by an unprivileged user";
        if (RunningAsRoot() && kSanitizedBuild) GTEST_SKIP() << kNoSanitizerWithEffectiveUser;
        m_launcher = Path(QStringLiteral("pkexec-stand-in"));
        WriteTextFile(
            m_launcher,
            "#!/bin/sh\n"
            "if [ -n \"$VARNOK_TEST_PKEXEC_LOG\" ]; then printf '%s\\n' \"$@\" > \"$VARNOK_TEST_PKEXEC_LOG\"; fi\n"
            "if [ -n \"$VARNOK_TEST_PKEXEC_DELAY\" ]; then sleep \"$VARNOK_TEST_PKEXEC_DELAY\"; fi\n"
            "case \"$VARNOK_TEST_PKEXEC_MODE\" in\n"
            "  dismiss) exit 126 ;;\n"
            "  deny) exit 127 ;;\n"
            "  die) kill -KILL $$ ;;\n"
            "  root) exec \"$@\" ;;\n"
            "esac\n"
            "if [ \"$(id -u)\" = 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups -- \"$@\"; fi\n"
            "exec \"$@\"\n",
            true);
    }

    struct Outcome {
        std::optional<quint32> result;
        std::optional<quint32> error;
        QString message;
        int waits = -1;
    };

    // Runs the host as first copy. As root it keeps only an effective user id of nobody, the way a
    // desktop user runs it, so the stand-in can still become root again like the real pkexec does.
    Outcome FirstCopy(const QString& params, const QString& mode, const QString& prefix,
                      const QString& launcher = QString(), const QString& delay = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kPkexecEnvVar), launcher.isEmpty() ? m_launcher : launcher);
        env.insert(QStringLiteral("VARNOK_TEST_PKEXEC_MODE"), mode);
        env.insert(QStringLiteral("VARNOK_TEST_PKEXEC_LOG"), Path(QStringLiteral("pkexec.log")));
        env.insert(QLatin1String(kShellPrefixEnvVar), prefix);
        if (!delay.isEmpty()) env.insert(QStringLiteral("VARNOK_TEST_PKEXEC_DELAY"), delay);
        const QStringList hostArgs{kHost, QStringLiteral("--run-elevated"), params};
        const ProcessResult run = RunningAsRoot()
            ? RunProcess(kSetpriv,
                         QStringList{QStringLiteral("--euid=65534"), QStringLiteral("--egid=65534"),
                                     QStringLiteral("--clear-groups")} +
                             hostArgs,
                         env)
            : RunProcess(hostArgs[0], hostArgs.mid(1), env);
        Outcome outcome;
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.startsWith(QStringLiteral("result="))) outcome.result = line.mid(7).toUInt();
            if (line.startsWith(QStringLiteral("error="))) {
                outcome.error = line.mid(6).toUInt();
                // The message follows up to the count of waits.
                QStringList message;
                for (qsizetype j = i + 1; j < lines.size() && !lines[j].startsWith(QStringLiteral("waits=")); ++j)
                    message << lines[j];
                outcome.message = message.join(QLatin1Char('\n'));
            }
            if (line.startsWith(QStringLiteral("waits="))) outcome.waits = line.mid(6).toInt();
        }
        return outcome;
    }

    QString m_launcher;
};

TEST_F(Launcher, SecondCopyAsRootRunsTheActionAndHandsBackItsCode)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "the stand-in can only become root when the test runs as root";
    const QString prefix = Path(QStringLiteral("share"));
    const Outcome registered = FirstCopy(kRegister, QStringLiteral("root"), prefix);
    EXPECT_EQ(registered.result, 0u);
    EXPECT_FALSE(registered.error);
    EXPECT_TRUE(Registered(prefix));

    // The second copy is the own program by absolute path, then the marker and the action switch.
    QFile log(Path(QStringLiteral("pkexec.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{kHost, Marker(), kRegister}));

    EXPECT_EQ(FirstCopy(kUnregister, QStringLiteral("root"), prefix).result, 0u);
    EXPECT_TRUE(EntriesBelow(prefix).isEmpty());

    // Codes wider than an exit status arrive whole; 259 never comes back as a result.
    EXPECT_EQ(FirstCopy(QStringLiteral("/host-code 1223"), QStringLiteral("root"), prefix).result, 1223u);
    EXPECT_EQ(FirstCopy(QStringLiteral("/host-code 259"), QStringLiteral("root"), prefix).result, 31u);
    EXPECT_EQ(FirstCopy(QStringLiteral("/unknown"), QStringLiteral("root"), prefix).result, 31u);
}

TEST_F(Launcher, LaunchOutcomesBecomeResultsOrSystemErrors)
{
    const QString prefix = Path(QStringLiteral("share"));
    const struct {
        const char* name;
        QString mode;
        QString launcher;
        std::optional<quint32> result;
        std::optional<quint32> error;
        QString message;
    } cases[] = {
        {"second copy without rights", QStringLiteral("user"), QString(), 5u, std::nullopt, QString()},
        {"prompt dismissed", QStringLiteral("dismiss"), QString(), std::nullopt, 1223u,
         QStringLiteral("System Error.  Code: 1223.\r\nThe operation was canceled by the user.")},
        {"not authorised", QStringLiteral("deny"), QString(), std::nullopt, 5u,
         QStringLiteral("System Error.  Code: 5.\r\nAccess is denied.")},
        {"died without a report", QStringLiteral("die"), QString(), 31u, std::nullopt, QString()},
        {"pkexec missing", QStringLiteral("user"), QStringLiteral("/nonexistent/pkexec"), std::nullopt, 2u,
         QStringLiteral("System Error.  Code: 2.\r\nThe system cannot find the file specified.")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = FirstCopy(kRegister, c.mode, prefix, c.launcher);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_FALSE(QFileInfo::exists(prefix)) << c.name;
    }
}

TEST_F(Launcher, WaitingRunsTheEventStepBetweenPollsWithoutSpinning)
{
    const Outcome outcome = FirstCopy(kRegister, QStringLiteral("user"), Path(QStringLiteral("share")), QString(),
                                      QStringLiteral("1"));
    EXPECT_EQ(outcome.result, 5u);
    EXPECT_GE(outcome.waits, 1);
    // A second of waiting: a polling loop that never sleeps would run the step many thousand times.
    EXPECT_LT(outcome.waits, 1000);
}

// A prefix named in the environment that belongs to someone else cannot be written by the user,
// and an elevated copy would not see it: the buttons refuse it, name it, and start nothing.
TEST_F(Launcher, AForeignPrefixFromTheEnvironmentIsRefusedBeforeAnythingStarts)
{
    // Its nearest existing folder is the root folder, which is never the unprivileged user's.
    const QString foreign = QStringLiteral("/varnok-test-no-such-folder/share");
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));
    const QString log = Path(QStringLiteral("pkexec.log"));
    const auto run = [&](const std::optional<QString>& prefix) {
        QFile::remove(log);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QLatin1String(kShellPrefixEnvVar));
        if (prefix) env.insert(QLatin1String(kShellPrefixEnvVar), *prefix);
        env.insert(QLatin1String(kPkexecEnvVar), m_launcher);
        env.insert(QStringLiteral("VARNOK_TEST_PKEXEC_MODE"), QStringLiteral("dismiss"));
        env.insert(QStringLiteral("VARNOK_TEST_PKEXEC_LOG"), log);
        const QStringList hostArgs{kHost, QStringLiteral("--run-shell-action"), kRegister};
        return RunningAsRoot() ? RunProcess(kSetpriv,
                                            QStringList{QStringLiteral("--euid=65534"), QStringLiteral("--egid=65534"),
                                                        QStringLiteral("--clear-groups")} +
                                                hostArgs,
                                            env)
                               : RunProcess(hostArgs[0], hostArgs.mid(1), env);
    };

    const ProcessResult refused = run(foreign);
    ASSERT_EQ(refused.exitCode, 0) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.startsWith(QStringLiteral("refused="))) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(foreign)) << refused.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(log)) << "pkexec was started";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/varnok-test-no-such-folder")));

    // The default prefix still goes through pkexec (here dismissed, so nothing is written).
    const ProcessResult elevated = run(std::nullopt);
    EXPECT_EQ(elevated.out.trimmed(), QStringLiteral("error=1223")) << elevated.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(log));
}

}  // namespace
