/*
 * Starts the command-line program built at VARNOK_CLI_PATH as a child process with a controlled
 * environment, and collects what it prints. Every start goes through Prepare. It points
 * XDG_CONFIG_HOME at a per-language folder under the home and XDG_STATE_HOME at StateHome, applies
 * the test's own variables and sets the working folder. It also installs a child-side hook that
 * can redirect stderr and drop two capabilities. Start and StartBytes launch; Finish feeds stdin,
 * closes it, waits and gathers the output; Run and RunBytes chain the two. RunOnTerminal reads
 * stderr from a pseudo-terminal that it drains itself.
 */
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace clitest {

CliRunner::CliRunner(QString home, Language language) : m_home(std::move(home)), m_language(language)
{}

void CliRunner::Prepare(QProcess& process, int terminalFd) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A language file in the user's data folder switches the messages to English; its content
    // does not matter to the command line. Each language has a configuration folder of its own,
    // so that runners of both languages can share a home.
    const bool english = m_language == Language::English;
    // English runs read "config-english" and Hungarian runs read "config", so the language file of
    // one never reaches the other.
    const QString config = m_home + (english ? QStringLiteral("/config-english") : QStringLiteral("/config"));
    if (english) {
        QDir().mkpath(config + QStringLiteral("/Varnok"));
        QFile file(config + QStringLiteral("/Varnok/eng.lng"));
        // The file is written only when it is absent, so repeated runs and several runners on one
        // home leave it as it is.
        if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write("[TForm1]\n");
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_STATE_HOME"), StateHome());
    // Test variables are applied last, so they override both the inherited environment and the two
    // XDG values. An empty value removes the variable from the child's environment altogether.
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_home);
    // The capabilities are dropped only when the test process has effective uid 0; otherwise the
    // hook leaves the bounding set alone.
    const bool drop = m_dropOverride && ::geteuid() == 0;
    // The modifier runs in the child between fork and exec, so dup2 and prctl change only the
    // child. A terminalFd of -1 leaves stderr on QProcess's pipe.
    process.setChildProcessModifier([terminalFd, drop] {
        if (terminalFd >= 0) ::dup2(terminalFd, STDERR_FILENO);
        if (drop) {
            // Out of the bounding set, root keeps them no more after exec.
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
    });
}

std::unique_ptr<QProcess> CliRunner::Start(const QStringList& args) const
{
    auto process = std::make_unique<QProcess>();
    Prepare(*process, -1);
    process->start(QStringLiteral(VARNOK_CLI_PATH), args);
    return process;
}

CliRun CliRunner::Finish(QProcess& process, const QByteArray& input)
{
    if (!input.isEmpty()) process.write(input);
    // Closing stdin gives the child end-of-file, so a program that reads an answer gets none after
    // the given input instead of waiting.
    process.closeWriteChannel();
    CliRun run;
    // If the child has not ended within 120 seconds, the run comes back with exitCode -1 and empty
    // output.
    if (!process.waitForFinished(120000)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun CliRunner::Run(const QStringList& args, const QByteArray& input) const
{
    auto process = Start(args);
    return Finish(*process, input);
}

std::unique_ptr<QProcess> CliRunner::StartBytes(const QList<QByteArray>& args) const
{
    // A shell turns each argument, written with octal escapes for the bytes that are not ASCII,
    // back into its bytes and starts the program with them.
    QStringList shellArgs{
        QStringLiteral("-c"),
        QStringLiteral("program=$1; shift; for a do shift; set -- \"$@\" \"$(printf '%b' \"$a\")\"; done; "
                       "exec \"$program\" \"$@\""),
        QStringLiteral("sh"), QStringLiteral(VARNOK_CLI_PATH)};
    for (const QByteArray& arg : args) {
        QString escaped;
        for (const char c : arg) {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes of 0x80 and above, and the backslash itself, become "\0" plus three octal
            // digits, which %b reads back as one byte; an unescaped backslash would be read by %b
            // as the start of an escape. For example, byte 0xE9 becomes \0351 and a backslash
            // becomes \0134.
            if (byte >= 0x80 || c == '\\')
                escaped += QStringLiteral("\\0%1").arg(byte, 3, 8, QLatin1Char('0'));
            else
                escaped += QLatin1Char(c);
        }
        shellArgs << escaped;
    }
    auto process = std::make_unique<QProcess>();
    Prepare(*process, -1);
    process->start(QStringLiteral("/bin/sh"), shellArgs);
    return process;
}

CliRun CliRunner::RunBytes(const QList<QByteArray>& args) const
{
    auto process = StartBytes(args);
    return Finish(*process);
}

CliRun CliRunner::RunOnTerminal(const QStringList& args) const
{
    CliRun run;
    // grantpt and unlockpt must succeed before the slave's name can be opened; O_NOCTTY keeps the
    // pseudo-terminal from becoming this process's controlling terminal. Any failure returns a run
    // with exitCode -1 and no text.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return run;
    }
    QProcess process;
    Prepare(process, slave);
    process.start(QStringLiteral(VARNOK_CLI_PATH), args);
    // The parent closes its own copy of the slave once the child has started. After that only the
    // child holds it, so reads from the master stop giving data once the child is gone.
    process.waitForStarted();
    ::close(slave);
    process.closeWriteChannel();

    // Drain the terminal while the program runs, so that it never blocks on a full one.
    QByteArray terminal;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    auto drain = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            terminal.append(buffer, got);
        }
    };
    // Polls in 20 ms steps for up to 120 seconds and reads the master between waits. The last
    // drain picks up whatever arrived after the final poll.
    for (int waited = 0; process.state() != QProcess::NotRunning && waited < 120000; waited += 20) {
        drain();
        process.waitForFinished(20);
    }
    drain();
    ::close(master);
    // exitCode stays -1 if the child crashed or was still running after the time limit.
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // err holds what reached the terminal. The stderr pipe is not read, since stderr was moved
    // onto the terminal.
    run.err = QString::fromUtf8(terminal);
    return run;
}

}  // namespace clitest
