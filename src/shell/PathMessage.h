#pragma once
// The message by which another process hands one path to the running window, over a per-user
// local socket: a 32-bit little-endian byte count, then the path as UTF-16 (little-endian) code
// units followed by one terminating zero unit, which the count covers. The window answers every
// message with four zero bytes once it has taken it. The window serves it and varnok-cli send
// speaks it; it needs Qt Core only.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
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
    for (qsizetype i = 0; i < path.size(); ++i) qToLittleEndian<quint16>(path.at(i).unicode(), payload.data() + 2 * i);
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
    for (qsizetype i = 0; i < units; ++i) path[i] = QChar(qFromLittleEndian<quint16>(payload.constData() + 2 * i));
    return path;
}

// Takes the complete messages at the front of what a connection has received so far: their paths
// are appended to paths, and received keeps only the start of a message still to come. False
// when a message claims more than kMaxPayloadBytes: nothing of it is read, and the connection is
// to be dropped (the paths before it are taken all the same).
inline bool TakeMessages(QByteArray& received, QList<QString>& paths)
{
    qsizetype at = 0;
    bool acceptable = true;
    while (received.size() - at >= 4) {
        const quint32 count = qFromLittleEndian<quint32>(received.constData() + at);
        if (count > kMaxPayloadBytes) {
            acceptable = false;
            break;
        }
        if (received.size() - at < 4 + qsizetype(count)) break;
        paths.append(DecodePayload(received.mid(at + 4, count)));
        at += 4 + count;
    }
    received.remove(0, at);
    return acceptable;
}

}  // namespace pathmessage
