#pragma once
// The per-user local server through which another process (varnok-cli send) hands a path to the
// running window. Each connection carries messages of shell/PathMessage.h; every complete message is
// answered at once and reported through PathReceived afterwards, from the event loop and in the
// order received, never from inside the socket's read handler.

#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class PathServer : public QObject {
    Q_OBJECT
public:
    explicit PathServer(QObject* parent = nullptr);
    ~PathServer() override;

    // Starts listening under pathmessage::ServerName(). When another window answers there, this
    // one does not listen and returns false; a socket file nobody answers on is replaced.
    bool Listen();
    bool Listening() const;

signals:
    void PathReceived(const QString& path);

private:
    void Accept();
    void ReadFrom(QLocalSocket* socket);

    QLocalServer* m_server;
    QHash<QLocalSocket*, QByteArray> m_pending;
};
