#include "watch/NotifiedFailures.h"

#include "base/JsonLine.h"
#include "organize/fs/NativePath.h"
#include "organize/journal/IdentityJson.h"
#include "organize/journal/PassJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

// Far more than a list of failures that still stand ever holds: a file past it is not ours.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

}  // namespace

QString DefaultNotifiedFailuresPath()
{
    return QFileInfo(JournalFolder()).path() + QStringLiteral("/watch-failures.jsonl");
}

NotifiedFailures::NotifiedFailures(QString path) : m_path(std::move(path))
{}

void NotifiedFailures::Load()
{
    m_told.clear();
    m_changed = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString path = object.value(QStringLiteral("path")).toString();
        const std::optional<FileIdentity> identity = IdentityFromJson(object.value(QStringLiteral("identity")));
        if (path.isEmpty() || !identity) {
            m_changed = true;  // a line that is not one of ours goes with the next write
            continue;
        }
        struct stat st;
        if (::stat(Native(path).constData(), &st) != 0 || FileIdentity::Of(st) != *identity) {
            m_changed = true;
            continue;
        }
        m_told.insert(path, *identity);
    }
}

bool NotifiedFailures::Told(const QString& path, const FileIdentity& identity) const
{
    const auto it = m_told.constFind(path);
    return it != m_told.cend() && *it == identity;
}

void NotifiedFailures::Note(const QString& path, const FileIdentity& identity)
{
    if (Told(path, identity)) return;
    m_told.insert(path, identity);
    m_changed = true;
}

void NotifiedFailures::Forget(const QString& path)
{
    if (m_told.remove(path) > 0) m_changed = true;
}

bool NotifiedFailures::Save()
{
    if (!m_changed) return true;
    if (!QDir().mkpath(QFileInfo(m_path).path())) return false;
    QByteArray content;
    for (auto it = m_told.cbegin(); it != m_told.cend(); ++it) {
        content += "{\"identity\":" + IdentityJson(it.value()) + ",\"path\":";
        JsonLine::AppendString(content, it.key());
        content += "}\n";
    }
    // Written beside and renamed over: a watch stopped midway leaves the old list whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // It names the user's files, as the journals beside it do: for the user alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size() || !file.commit()) return false;
    m_changed = false;
    return true;
}
