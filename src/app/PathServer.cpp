#include "app/PathServer.h"

#include "shell/PathMessage.h"

#include <QLocalServer>
#include <QLocalSocket>

PathServer::PathServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // Only the user who runs the window may hand it paths.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &PathServer::Accept);
}

PathServer::~PathServer()
{
    m_server->close();
}

bool PathServer::Listen()
{
    const QString name = pathmessage::ServerName();
    // Listening replaces a socket file of the same name, so ask first whether a window answers
    // there; only a file nobody answers on is left over from a program that ended.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;  // a running window serves this user already
    }
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

bool PathServer::Listening() const
{
    return m_server->isListening();
}

void PathServer::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) ReadFrom(socket);
    }
}

void PathServer::ReadFrom(QLocalSocket* socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) return;
    it->append(socket->readAll());
    QList<QString> paths;
    const bool acceptable = pathmessage::TakeMessages(*it, paths);
    // Every message taken is answered, in order.
    socket->write(QByteArray(paths.size() * pathmessage::kAnswerBytes, '\0'));
    if (!acceptable) {
        // A message larger than any path: the connection is dropped; the paths before it count.
        m_pending.remove(socket);
        socket->abort();
    } else {
        socket->flush();
    }
    // Handling a path may run a long folder search that lets events in, and the sender may
    // disconnect meanwhile, which deletes its socket. Were the path handled here, inside the
    // socket's own readyRead, the socket would go on reading its freed self after the search.
    // So each path is handed on from the event loop, in the order received.
    for (const QString& path : paths)
        QMetaObject::invokeMethod(
            this, [this, path] { emit PathReceived(path); }, Qt::QueuedConnection);
}
