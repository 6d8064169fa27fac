/*
 * Finds a desktop cache tool by name, trying PATH before fixed system folders, and runs it with
 * every standard stream on the null device for at most a minute.
 */
#include "shell/DesktopTools.h"

#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

QString FindDesktopTool(const QString& name)
{
    QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(name,
                                              {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                               QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                               QStringLiteral("/sbin"), QStringLiteral("/bin")});
    return tool;
}

void RunDesktopTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The modifier runs in the child before exec, so umask 022 applies only to what the tool
    // writes.
    process.setChildProcessModifier([] { umask(022); });
    process.start();
    // A failed start returns at once; a timeout kills the tool, then waits again to reap it.
    if (process.waitForStarted() && !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
}
