#pragma once
// A session bus of the test's own, and a monitor that records every Notify call made on it: the
// watch's desktop notifications, caught without a desktop.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace clitest {

class PrivateBus {
public:
    struct Notification {
        QString summary;
        QString body;
    };

    PrivateBus()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(10000)) return;
        while (!m_address.contains('\n') && m_daemon.waitForReadyRead(10000))
            m_address += m_daemon.readAllStandardOutput();
        m_address = m_address.trimmed();
        if (m_address.isEmpty()) return;
        m_monitor.start("dbus-monitor",
                        {"--address", QString::fromUtf8(m_address),
                         "type='method_call',interface='org.freedesktop.Notifications'"});
        // The monitor is in place once it has said hello to the bus.
        if (m_monitor.waitForStarted(10000)) m_monitor.waitForReadyRead(10000);
        m_calls = m_monitor.readAllStandardOutput();
    }
    ~PrivateBus()
    {
        for (QProcess* process : {&m_monitor, &m_daemon}) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Ok() const { return !m_address.isEmpty() && m_monitor.state() == QProcess::Running; }
    QString Address() const { return QString::fromUtf8(m_address); }

    // The notifications shown so far, after waiting (ten seconds at most) until count are there.
    QList<Notification> Notifications(int count)
    {
        // The monitor prints a call's arguments one a line, a string in quotes as it is, line
        // breaks and all: the body runs up to the array of actions that follows it.
        static const QRegularExpression notify(
            R"re(member=Notify\n(?:.*\n){3}\s*string "(.*)"\n\s*string "([\s\S]*?)"\n\s*array \[)re");
        QList<Notification> notifications;
        for (int i = 0; i < 100; ++i) {
            m_monitor.waitForReadyRead(100);
            m_calls += m_monitor.readAllStandardOutput();
            notifications.clear();
            for (auto it = notify.globalMatch(QString::fromUtf8(m_calls)); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                notifications << Notification{match.captured(1), match.captured(2)};
            }
            if (notifications.size() >= count) break;
        }
        return notifications;
    }
    // The summaries of the same.
    QStringList Summaries(int count)
    {
        QStringList summaries;
        for (const Notification& notification : Notifications(count)) summaries << notification.summary;
        return summaries;
    }
    QString Calls() const { return QString::fromUtf8(m_calls); }

private:
    QProcess m_daemon, m_monitor;
    QByteArray m_address, m_calls;
};

}  // namespace clitest
