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
    QString Summary() const override
    {
        return Tr("átad egy könyvet vagy mappát a futó Varnok ablaknak",
                  "hand a book or folder to the running Varnok window");
    }
    QString Synopsis() const override { return Tr("ÚTVONAL", "PATH"); }
    QString Description() const override
    {
        return Tr("Átadja az ÚTVONAL-at a felhasználó futó Varnok ablakának: egy mappában EPUB könyveket\n"
                  "keres, egy .epub fájlt a listára tesz. A relatív ÚTVONAL az aktuális mappától számít.\n",
                  "Hands PATH to the Varnok window that runs for this user: a folder is searched for\n"
                  "EPUB books, an .epub file is listed. A relative PATH is taken from the current folder.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Kilépési kód: 0, ha az ablak átvette az útvonalat, 1, ha az ÚTVONAL nem létezik vagy nem\n"
                  ".epub fájl és nem is mappa, ha nem fut Varnok ablak, vagy ha nem vette át, 2 hibás\n"
                  "használatnál.\n",
                  "Exit status: 0 when the window took the path, 1 when PATH does not exist or is neither a\n"
                  "folder nor an .epub file, when no Varnok window is running or when it did not take the\n"
                  "path, 2 on a usage error.\n");
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const QStringList args = parser.positionalArguments();
        if (args.size() != 1) return UsageError(Tr("pontosan egy ÚTVONAL kell", "expects exactly one PATH"));
        if (args.first().isEmpty()) return UsageError(Tr("az ÚTVONAL üres", "PATH is empty"));
        const QString path = QFileInfo(args.first()).absoluteFilePath();
        // The window passes over a path it cannot list without a word to the sender; say why
        // here, before anything is sent.
        const QFileInfo info(path);
        if (!info.exists()) {
            Complain(Tr("nincs ilyen fájl vagy mappa: %1", "no such file or folder: %1").arg(EscapeControls(path)));
            return kFailure;
        }
        if (!info.isDir() && !HasEpubExtension(path)) {
            Complain(Tr("nem EPUB könyv (a neve nem .epub végű): %1", "not an EPUB book (its name does not end in .epub): %1")
                         .arg(EscapeControls(path)));
            return kFailure;
        }
        const QByteArray payload = pathmessage::EncodePayload(path);
        if (static_cast<quint64>(payload.size()) > pathmessage::kMaxPayloadBytes)
            return UsageError(Tr("az ÚTVONAL túl hosszú", "PATH is too long"));

        QLocalSocket socket;
        socket.connectToServer(pathmessage::ServerName());
        if (!socket.waitForConnected(kConnectTimeoutMs)) {
            // No socket, or one that nobody listens on any more: no window runs. Anything else
            // is worth its own words.
            const QLocalSocket::LocalSocketError error = socket.error();
            if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
                Complain(Tr("nem fut Varnok ablak", "no Varnok window is running"));
            else
                Complain(Tr("a Varnok ablak nem érhető el: %1", "cannot reach the Varnok window: %1")
                             .arg(socket.errorString()));
            return kFailure;
        }
        socket.write(pathmessage::EncodeMessage(payload));
        if (!socket.waitForBytesWritten(kConnectTimeoutMs)) {
            Complain(socket.errorString());
            return kFailure;
        }
        while (socket.bytesAvailable() < pathmessage::kAnswerBytes) {
            if (!socket.waitForReadyRead(kAnswerTimeoutMs)) {
                Complain(Tr("az ablak nem vette át az útvonalat", "the window did not take the path"));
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
