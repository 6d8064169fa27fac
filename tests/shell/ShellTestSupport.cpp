/*
 * Helpers for the shell tests that work on real files and processes. RunProcess runs a program
 * with a given environment, no input and a timeout, and ValidatorErrors and ExecValidatorErrors
 * use it to turn desktop-file-validate's output into error lines. ParseDesktopFile turns a desktop
 * entry into groups of unescaped key/value pairs that Value looks up, and ParseExec splits an Exec
 * value by the Desktop Entry rules. Snapshot, Folders and WriteTextFile read and write folder
 * trees, and Marker builds the marker switch from ElevationMarker. The functions share no state
 * and may be called in any order.
 */
#include "ShellTestSupport.h"

#include "formats/BookFormat.h"
#include "shell/RunElevatedSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace shelltest {

// Each name from BookMimeTypes is resolved through the database, so an alias becomes the
// database's own name. Unknown names are skipped, and two names that resolve to one type appear
// once, in first-seen order.
QStringList KnownBookTypes()
{
    const QMimeDatabase database;
    QStringList types;
    for (const QString& name : BookMimeTypes()) {
        const QMimeType type = database.mimeTypeForName(name);
        if (type.isValid() && !types.contains(type.name())) types << type.name();
    }
    return types;
}

bool RunningAsRoot()
{
    // Only the effective user id is checked, so a process whose effective user alone was switched
    // counts as that user.
    return geteuid() == 0;
}

ProcessResult RunProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(env);
    // Stdin is the null device, so a child that reads input sees end-of-file at once instead of
    // hanging.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    result.started = process.waitForStarted(timeoutMs);
    // If the start fails within timeoutMs, the result keeps started false, exitCode -1 and empty
    // output.
    if (!result.started) return result;
    // On timeout the child is killed and waited for again with Qt's default wait. A child killed
    // this way normally reports CrashExit, so crashed is then true.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    // Both streams are read only after the child ends and are decoded as UTF-8.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

namespace {

// Undoes the desktop entry escapes \s, \n, \t, \r and \\. Any other backslash pair is kept as both
// characters, and a lone trailing backslash is copied as it is. For example, a\sb\\c becomes "a
// b\c".
QString Unescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar c = value[++i];
            if (c == QLatin1Char('s'))
                out += QLatin1Char(' ');
            else if (c == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (c == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            else
                out += QLatin1Char('\\') + c;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

// The file is read as UTF-8 and split on '\n' only, so a CRLF file keeps '\r' at each line end. A
// group name is the line without its first and last character. A key line before any group, or one
// starting with '=', is ignored, and a later duplicate key overwrites the earlier one. Keys are
// not trimmed: "Name = x" stores the key "Name ". An unreadable file gives no groups.
std::vector<DesktopGroup> ParseDesktopFile(const QString& path)
{
    std::vector<DesktopGroup> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return groups;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            groups.push_back(DesktopGroup{line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !groups.empty()) groups.back().entries.insert(line.left(eq), Unescape(line.mid(eq + 1)));
    }
    return groups;
}

std::optional<QString> Value(const std::vector<DesktopGroup>& groups, const QString& group, const QString& key)
{
    // The first group with this name that holds the key wins, so repeated groups are searched in
    // file order.
    for (const DesktopGroup& g : groups)
        if (g.name == group && g.entries.contains(key)) return g.entries.value(key);
    return std::nullopt;
}

// error must not be null. Any error returns an empty list, and an empty exec also gives an empty
// list, so callers must check *error. For example, app "a b" %f gives app, a b and %f.
QStringList ParseExec(const QString& exec, QString* error)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    qsizetype i = 0;
    const qsizetype n = exec.size();
    error->clear();
    while (i < n) {
        if (exec[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (exec[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = exec[i];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == QLatin1Char('\\')) {
                    if (i + 1 >= n || !QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                        *error = QStringLiteral("bad escape in quotes");
                        return {};
                    }
                    arg += exec[i + 1];
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('`') || c == QLatin1Char('$')) {
                    *error = QStringLiteral("unescaped %1 in quotes").arg(c);
                    return {};
                }
                // A single % inside quotes is a field code, which is not allowed there; %% stands
                // for a literal %.
                if (c == QLatin1Char('%')) {
                    if (i + 1 < n && exec[i + 1] == QLatin1Char('%')) {
                        arg += c;
                        i += 2;
                        continue;
                    }
                    *error = QStringLiteral("field code inside quotes");
                    return {};
                }
                arg += c;
                ++i;
            }
            if (!closed) {
                *error = QStringLiteral("unterminated quote");
                return {};
            }
            // A quoted argument must end at a space or at the end of the value, so "a"b is
            // rejected here.
            if (i < n && exec[i] != QLatin1Char(' ')) {
                *error = QStringLiteral("text right after a quoted argument");
                return {};
            }
        } else {
            // Quotes and backslashes are in reserved, so unquoted text cannot start quoting
            // midway. A lone % is not reserved, so a field code such as %f passes through
            // unchanged.
            while (i < n && exec[i] != QLatin1Char(' ')) {
                const QChar c = exec[i];
                if (reserved.contains(c)) {
                    *error = QStringLiteral("reserved character %1 outside quotes").arg(c);
                    return {};
                }
                if (c == QLatin1Char('%') && i + 1 < n && exec[i + 1] == QLatin1Char('%')) {
                    arg += c;
                    i += 2;
                    continue;
                }
                arg += c;
                ++i;
            }
        }
        args << arg;
    }
    return args;
}

bool HaveDesktopFileValidate()
{
    // The tool is looked up on PATH, so tests can be skipped where it is not installed.
    return !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
}

QStringList ValidatorErrors(const QString& path)
{
    const ProcessResult result = RunProcess(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")),
                                            {QStringLiteral("--no-hints"), path},
                                            QProcessEnvironment::systemEnvironment());
    QStringList errors;
    // A tool that cannot start still yields one error line, so an empty result always means it
    // ran.
    if (!result.started) return {QStringLiteral("desktop-file-validate did not start")};
    for (const QString& line : (result.out + result.err).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("error:"))) errors << line;
    // A non-zero exit with no "error:" line still reports "exit N", so that failure is not
    // mistaken for a clean file.
    if (result.exitCode != 0 && errors.isEmpty()) errors << QStringLiteral("exit %1").arg(result.exitCode);
    return errors;
}

QStringList ExecValidatorErrors(const QString& exec, const QString& folder)
{
    const QString path = folder + QStringLiteral("/exec-check.desktop");
    QString escaped = exec;
    // Backslashes are doubled because the value is stored as a desktop entry value, which is
    // unescaped once before the Exec rules apply. The same file name is reused and removed after
    // each check.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    WriteTextFile(
        path, QStringLiteral("[Desktop Entry]\nType=Application\nName=Exec check\nExec=%1\n").arg(escaped).toUtf8());
    const QStringList errors = ValidatorErrors(path);
    QFile::remove(path);
    return errors;
}

QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files and files in subfolders are included. Keys are relative to folder, so snapshots
    // taken before and after a change compare directly. Files that cannot be opened are left out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

QStringList Folders(const QString& folder)
{
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) folders << QDir(folder).relativeFilePath(it.next());
    // Sorted so that lists compare equal whatever order the directory iteration returned.
    folders.sort();
    return folders;
}

void WriteTextFile(const QString& path, const QByteArray& content, bool executable)
{
    // Missing parent folders are created. If the file cannot be opened, nothing is written and
    // nothing is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(content);
    file.close();
    // executable adds execute for everyone, plus read for group and other, so another user can run
    // the file.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                            QFile::ReadGroup | QFile::ReadOther);
}

QString Marker(QChar lead, bool lowerCase)
{
    const QString marker = QLatin1String(ElevationMarker);
    // For example, Marker('-', true) gives "-" followed by the lowercased marker.
    return lead + (lowerCase ? marker.toLower() : marker);
}

}  // namespace shelltest
