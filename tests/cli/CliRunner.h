#pragma once
// Runs the real varnok-cli as a child process with its own configuration and state folders, in
// either language, and with stderr on a pseudo-terminal when a test needs what a terminal gets.

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

// Test failures show strings as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace clitest {

struct CliRun {
    int exitCode = -1;  // -1: did not end normally (crashed, or did not end in time)
    QString out, err;
    QStringList Lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

enum class Language { Hungarian, English };

class CliRunner {
public:
    // home holds the configuration ("config") and state ("state") folders and is the working
    // folder of every run.
    explicit CliRunner(QString home, Language language = Language::Hungarian);

    void SetLanguage(Language language) { m_language = language; }
    // A test running as root gives the child up the capabilities that let root ignore file
    // permissions, so that a read-only folder is read-only for it too.
    void SetDropPermissionOverride(bool drop) { m_dropOverride = drop; }
    // An environment variable for every later run; an empty value removes it.
    void SetEnvironment(const QString& name, const QString& value) { m_env.insert(name, value); }
    QString StateHome() const { return m_home + QStringLiteral("/state"); }

    std::unique_ptr<QProcess> Start(const QStringList& args) const;
    static CliRun Finish(QProcess& process, const QByteArray& input = {});
    CliRun Run(const QStringList& args, const QByteArray& input = {}) const;
    // The same with arguments as bytes, which need not be UTF-8 (QProcess would re-encode them).
    std::unique_ptr<QProcess> StartBytes(const QList<QByteArray>& args) const;
    CliRun RunBytes(const QList<QByteArray>& args) const;
    // stdout stays a pipe; stderr is a pseudo-terminal, whose text comes back in err.
    CliRun RunOnTerminal(const QStringList& args) const;

private:
    void Prepare(QProcess& process, int terminalFd) const;

    QString m_home;
    Language m_language;
    bool m_dropOverride = false;
    QHash<QString, QString> m_env;
};

}  // namespace clitest
