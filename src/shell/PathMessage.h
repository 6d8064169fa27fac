#pragma once
// The message by which another process hands one path to the running window, over a per-user
// local socket: a 32-bit little-endian byte count, then the path as UTF-16 (little-endian) code
// units followed by one terminating zero unit, which the count covers. The window answers every
// message with four zero bytes once it has taken it. The window serves it and varnok-cli send
// speaks it; it needs Qt Core only.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>
#include <unistd.h>

namespace pathmessage {

// Larger messages are refused: no path comes near this.
inline constexpr quint32 kMaxPayloadBytes = 256 * 1024;
inline constexpr int kAnswerBytes = 4;

// The server's name: a socket in the user's runtime folder ($XDG_RUNTIME_DIR, or the private
// folder Qt makes for the user when that is not set), which only the user can enter. Only when
// neither exists does a plain name in the temporary folder serve, carrying the user id.
inline QString ServerName()
{
    const QString name = QStringLiteral("varnok-%1").arg(::getuid());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name + QStringLiteral(".socket"));
    return name;
}

// The payload of path: its code units and the terminating zero.
inline QByteArray EncodePayload(const QString& path)
{
    QByteArray payload((path.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < path.size(); ++i)
        qToLittleEndian<quint16>(path.at(i).unicode(), payload.data() + 2 * i);
    return payload;
}

// Count and payload, ready to write.
inline QByteArray EncodeMessage(const QByteArray& payload)
{
    QByteArray message(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), message.data());
    return message + payload;
}

// The path of a payload: (byte count div 2) - 1 code units, so without the terminator; a count
// below 4 gives an empty path.
inline QString DecodePayload(const QByteArray& payload)
{
    if (payload.size() < 4) return {};
    const qsizetype units = payload.size() / 2 - 1;
    QString path(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        path[i] = QChar(qFromLittleEndian<quint16>(payload.constData() + 2 * i));
    return path;
}

}  // namespace pathmessage
