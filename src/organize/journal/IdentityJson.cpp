/*
 * Writes a FileIdentity as the one-line JSON object shown in the header and reads it back. Each
 * time is written as whole seconds, a dot and nine nanosecond digits, and parsing demands exactly
 * that form. Any missing or ill-typed member makes the read yield nullopt.
 */
#include "organize/journal/IdentityJson.h"

#include <QJsonObject>
#include <QString>

namespace {

QByteArray TimeText(const struct timespec& time)
{
    // Padding keeps the fraction exact: tv_sec 12 with tv_nsec 5 gives "12.000000005", not "12.5".
    return QByteArray::number(static_cast<qint64>(time.tv_sec)) + '.' +
        QByteArray::number(static_cast<qint64>(time.tv_nsec)).rightJustified(9, '0');
}

std::optional<struct timespec> TimeFrom(const QJsonValue& value)
{
    const QString text = value.toString();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Needs seconds before the dot and exactly nine digits after it, so "12.5" and ".000000005"
    // are both refused.
    if (dot <= 0 || text.size() - dot - 1 != 9) return std::nullopt;
    bool secondsOk = false, nanosecondsOk = false;
    const qint64 seconds = text.left(dot).toLongLong(&secondsOk);
    const qint64 nanoseconds = text.mid(dot + 1).toLongLong(&nanosecondsOk);
    if (!secondsOk || !nanosecondsOk || nanoseconds < 0) return std::nullopt;
    struct timespec time {};
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>(nanoseconds);
    return time;
}

}  // namespace

QByteArray IdentityJson(const FileIdentity& identity)
{
    // Members are written in key order: ctime, device, inode, mtime, size. Device and size are
    // JSON numbers, while inode and the times are strings.
    return "{\"ctime\":\"" + TimeText(identity.changed) +
        "\",\"device\":" + QByteArray::number(static_cast<quint64>(identity.device)) + ",\"inode\":\"" +
        QByteArray::number(static_cast<quint64>(identity.inode)) + "\",\"mtime\":\"" + TimeText(identity.modified) +
        "\",\"size\":" + QByteArray::number(static_cast<qint64>(identity.size)) + '}';
}

std::optional<FileIdentity> IdentityFromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<struct timespec> changed = TimeFrom(object.value(QStringLiteral("ctime")));
    const std::optional<struct timespec> modified = TimeFrom(object.value(QStringLiteral("mtime")));
    const QJsonValue device = object.value(QStringLiteral("device"));
    const QJsonValue size = object.value(QStringLiteral("size"));
    bool inodeOk = false;
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    // Device and size must be JSON numbers and are read with toInteger; the inode must be a
    // decimal string.
    if (!changed || !modified || !device.isDouble() || !size.isDouble() || !inodeOk) return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<dev_t>(device.toInteger());
    identity.inode = static_cast<ino_t>(inode);
    identity.size = static_cast<off_t>(size.toInteger());
    identity.modified = *modified;
    identity.changed = *changed;
    return identity;
}
