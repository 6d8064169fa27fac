#include "app/RunningWindow.h"

#include "shell/PathMessage.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace {

// A window that runs answers at once; one that is busy with a pass lets events in at display rate.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 10000;

}  // namespace

bool HandToRunningWindow(const QStringList& paths)
{
    if (paths.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(pathmessage::ServerName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    for (const QString& path : paths) {
        const QByteArray payload = pathmessage::EncodePayload(QFileInfo(path).absoluteFilePath());
        if (static_cast<quint64>(payload.size()) > pathmessage::kMaxPayloadBytes) return false;
        socket.write(pathmessage::EncodeMessage(payload));
        if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return false;
        while (socket.bytesAvailable() < pathmessage::kAnswerBytes)
            if (!socket.waitForReadyRead(kAnswerTimeoutMs)) return false;
        socket.read(pathmessage::kAnswerBytes);
    }
    socket.disconnectFromServer();
    return true;
}
