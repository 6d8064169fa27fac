#pragma once
// A running `varnok-cli watch` child process: what it has printed so far, waits with a time limit
// for its lines, and a signal to end it.

#include "CliRunner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <memory>

namespace clitest {

class WatchRun {
public:
    // Starts runner's program with args (after "watch").
    WatchRun(const CliRunner& runner, const QStringList& args);
    ~WatchRun();
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    // Waits until the watch says it is watching, or it ends, or ms pass. True when it watches.
    bool WaitUntilWatching(int ms = 60000);
    // Waits until stdout holds at least count whole lines; returns them (maybe fewer).
    QStringList WaitForLines(int count, int ms = 60000);
    // Waits until stderr holds text (times times or more); true when it does.
    bool WaitForErr(const QString& text, qsizetype times = 1, int ms = 60000);
    // Lets ms pass while reading what comes; returns the stdout lines then.
    QStringList Linger(int ms);

    QStringList Lines() const { return m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    const QString& Err() const { return m_err; }
    qint64 Pid() const { return m_process->processId(); }
    bool Running() const { return m_process->state() == QProcess::Running; }

    // Sends sig and waits for the end; the exit status, -1 when it crashed or did not end in time.
    int Stop(int sig = SIGTERM, int ms = 60000);

private:
    // Reads until done() holds, the process ends, or ms pass; returns done().
    bool ReadUntil(const std::function<bool()>& done, int ms);

    std::unique_ptr<QProcess> m_process;
    QString m_out, m_err;
    QByteArray m_outBytes, m_errBytes;
};

}  // namespace clitest
