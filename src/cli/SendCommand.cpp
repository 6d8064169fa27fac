// varnok-cli send PATH: hands one book or folder to the running Varnok window of this user, which
// lists it as if it had been named on its command line.

#include "Command.h"
#include "app/PathMessage.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kAnswerTimeoutMs = 10000;

class SendCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("send"); }
    QString Summary() const override { return QStringLiteral("hand a book or folder to the running Varnok window"); }
    QString Usage() const override
    {
        return QStringLiteral(
            "Usage: varnok-cli send PATH\n"
            "\n"
            "Hands PATH to the Varnok window that runs for this user: a folder is searched for\n"
            "EPUB books, an .epub file is listed. A relative PATH is taken from the current folder.\n"
            "Exit status: 0 when the window took the path, 1 when no window is listening.\n");
    }

    int Execute(const QStringList& args) override
    {
        if (args.size() != 1) return UsageError(QStringLiteral("expects exactly one PATH"));
        if (args.first().isEmpty()) return UsageError(QStringLiteral("PATH is empty"));
        const QString path = QFileInfo(args.first()).absoluteFilePath();
        const QByteArray payload = pathmessage::EncodePayload(path);
        if (static_cast<quint64>(payload.size()) > pathmessage::kMaxPayloadBytes)
            return UsageError(QStringLiteral("PATH is too long"));

        QLocalSocket socket;
        socket.connectToServer(pathmessage::ServerName());
        if (!socket.waitForConnected(kConnectTimeoutMs)) {
            PrintErr(QStringLiteral("varnok-cli send: no Varnok window is listening (%1)\n").arg(socket.errorString()));
            return kFailure;
        }
        socket.write(pathmessage::EncodeMessage(payload));
        if (!socket.waitForBytesWritten(kConnectTimeoutMs)) {
            PrintErr(QStringLiteral("varnok-cli send: %1\n").arg(socket.errorString()));
            return kFailure;
        }
        while (socket.bytesAvailable() < pathmessage::kAnswerBytes) {
            if (!socket.waitForReadyRead(kAnswerTimeoutMs)) {
                PrintErr(QStringLiteral("varnok-cli send: the window did not take the path\n"));
                return kFailure;
            }
        }
        socket.disconnectFromServer();
        return kSuccess;
    }
};

}  // namespace

VARNOK_REGISTER_COMMAND(SendCommand);
