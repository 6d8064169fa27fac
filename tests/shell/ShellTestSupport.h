#pragma once
// Helpers for the shell tests: running real processes, reading what registration wrote, checking
// it with desktop-file-validate and with an independent reading of the Exec rules.

#include "ScopedEnv.h"
#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

namespace shelltest {

bool RunningAsRoot();

// The MIME types of the book formats as this machine's database names them (aliases resolved);
// types it does not know cannot be offered.
QStringList KnownBookTypes();

struct ProcessResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};
ProcessResult RunProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                         int timeoutMs = 60000);

// Sets (or, with std::nullopt, removes) an environment variable for the lifetime of the object.
using fixtures::ScopedEnv;

struct DesktopGroup {
    QString name;
    QMap<QString, QString> entries;  // values unescaped
};
std::vector<DesktopGroup> ParseDesktopFile(const QString& path);
std::optional<QString> Value(const std::vector<DesktopGroup>& groups, const QString& group, const QString& key);

// Splits an Exec value (already unescaped) by the Desktop Entry rules. Field codes stay as "%f",
// "%F"...; "%%" becomes "%". Sets *error for anything the rules do not allow.
QStringList ParseExec(const QString& exec, QString* error);

bool HaveDesktopFileValidate();
// The "error:" lines desktop-file-validate prints for a file.
QStringList ValidatorErrors(const QString& path);
// Validates an Exec value by placing it in a minimal application entry in `folder`.
QStringList ExecValidatorErrors(const QString& exec, const QString& folder);

// Relative path -> content of every regular file below a folder.
QMap<QString, QByteArray> Snapshot(const QString& folder);

// Relative path of every folder below a folder, sorted.
QStringList Folders(const QString& folder);

void WriteTextFile(const QString& path, const QByteArray& content, bool executable = false);

// The marker switch with a given leading character and letter case.
QString Marker(QChar lead = QLatin1Char('/'), bool lowerCase = false);

}  // namespace shelltest
