/*
 * Runs the program with "watch" put before the given args, keeps every byte it has written to
 * stdout and stderr, and decodes the whole buffers again as UTF-8 after each read so a character
 * split across two reads shows up whole once its last byte arrives. Every wait method is ReadUntil
 * with its own predicate over that text. Stop signals the child and collects what is left. The
 * destructor kills a child that is still running.
 */
#include "WatchRun.h"

#include <QDeadlineTimer>

#include <sys/types.h>

namespace clitest {

WatchRun::WatchRun(const CliRunner& runner, const QStringList& args)
    : m_process(runner.Start(QStringList{QStringLiteral("watch")} + args))
{
    // The tests never write to the child, so it gets end of input on stdin at once.
    m_process->closeWriteChannel();
}

WatchRun::~WatchRun()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

bool WatchRun::ReadUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        m_outBytes += m_process->readAllStandardOutput();
        m_errBytes += m_process->readAllStandardError();
        m_out = QString::fromUtf8(m_outBytes);
        m_err = QString::fromUtf8(m_errBytes);
        if (done()) return true;
        // Once time is up or the child has exited, nothing more is awaited; the answer is the
        // predicate on what has been read.
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning) return done();
        // Each wait lasts at most 50 ms and at least 1, so the loop polls again even when no
        // ready-read comes; with 20 ms left it waits 20.
        m_process->waitForReadyRead(
            static_cast<int>(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

bool WatchRun::WaitUntilWatching(int ms)
{
    if (!m_process->waitForStarted(ms)) return false;
    return ReadUntil([this] { return m_err.contains(QStringLiteral("watching ")); }, ms);
}

QStringList WatchRun::WaitForLines(int count, int ms)
{
    // Whole lines only: a line is counted once its line break is there.
    ReadUntil([&] { return m_out.count(QLatin1Char('\n')) >= count; }, ms);
    return Lines();
}

bool WatchRun::WaitForErr(const QString& text, qsizetype times, int ms)
{
    return ReadUntil([&] { return m_err.count(text) >= times; }, ms);
}

QStringList WatchRun::Linger(int ms)
{
    // A predicate that never holds makes the read last the full ms, or until the child exits.
    ReadUntil([] { return false; }, ms);
    return Lines();
}

int WatchRun::Stop(int sig, int ms)
{
    // Only a running child gets the signal, sent to its pid with POSIX kill.
    if (m_process->state() == QProcess::Running) ::kill(static_cast<pid_t>(m_process->processId()), sig);
    if (!m_process->waitForFinished(ms)) return -1;
    m_outBytes += m_process->readAllStandardOutput();
    m_errBytes += m_process->readAllStandardError();
    m_out = QString::fromUtf8(m_outBytes);
    m_err = QString::fromUtf8(m_errBytes);
    // A crash gives -1, the same as not ending in time.
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

}  // namespace clitest
