// varnok-cli send PATH: hands one book or folder to the running Varnok window of this user, which
// lists it as if it had been named on its command line.

#include "Commands.h"
#include "run/Console.h"

#include "organize/model/TargetPath.h"
#include "shell/PathMessage.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kAnswerTimeoutMs = 10000;

class SendCommand : public Command {
public:
    QString Name() const override { return QStringLiteral("send"); }
    QString Summary() const override { return Text(Msg::CliSendSummary); }
    QString Synopsis() const override { return Text(Msg::CliSendSynopsis); }
    QString Description() const override { return Text(Msg::CliSendDescription); }
    QString Epilogue() const override { return Text(Msg::CliSendEpilogue); }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const QStringList args = parser.positionalArguments();
        if (args.size() != 1) return UsageError(Text(Msg::CliSendOnePath));
        if (args.first().isEmpty()) return UsageError(Text(Msg::CliSendPathEmpty));
        const QString path = QFileInfo(args.first()).absoluteFilePath();
        // The window passes over a path it cannot list without a word to the sender; say why
        // here, before anything is sent.
        const QFileInfo info(path);
        if (!info.exists()) {
            Complain(Text(Msg::CliSendNoSuchPath).arg(EscapeControls(path)));
            return kFailure;
        }
        if (!info.isDir() && !IsBookPath(path)) {
            Complain(Text(Msg::CliSendNotEpub).arg(EscapeControls(path)));
            return kFailure;
        }
        const QByteArray payload = pathmessage::EncodePayload(path);
        if (static_cast<quint64>(payload.size()) > pathmessage::kMaxPayloadBytes)
            return UsageError(Text(Msg::CliSendPathTooLong));

        QLocalSocket socket;
        socket.connectToServer(pathmessage::ServerName());
        if (!socket.waitForConnected(kConnectTimeoutMs)) {
            // No socket, or one that nobody listens on any more: no window runs. Anything else
            // is worth its own words.
            const QLocalSocket::LocalSocketError error = socket.error();
            if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
                Complain(Text(Msg::CliSendNoWindow));
            else
                Complain(Text(Msg::CliSendWindowUnreachable).arg(socket.errorString()));
            return kFailure;
        }
        socket.write(pathmessage::EncodeMessage(payload));
        if (!socket.waitForBytesWritten(kConnectTimeoutMs)) {
            Complain(socket.errorString());
            return kFailure;
        }
        while (socket.bytesAvailable() < pathmessage::kAnswerBytes) {
            if (!socket.waitForReadyRead(kAnswerTimeoutMs)) {
                Complain(Text(Msg::CliSendNotTaken));
                return kFailure;
            }
        }
        socket.disconnectFromServer();
        return kSuccess;
    }
};

}  // namespace

std::unique_ptr<Command> MakeSendCommand()
{
    return std::make_unique<SendCommand>();
}
