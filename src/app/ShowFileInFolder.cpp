/*
 * Shows an existing file in the desktop's file manager, trying each way in turn. A function set
 * through SetShowFileInFolderFunction takes over when one is set. Otherwise the session bus's
 * FileManager1 ShowItems is called. When that brings no reply, the desktop opens the folder
 * instead.
 */
#include "app/ShowFileInFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

ShowFileInFolderFunction& Replacement()
{
    // A function-local static, empty until a function is set; setting an empty one makes the check
    // below false again.
    static ShowFileInFolderFunction function;
    return function;
}

bool AskFileManager(const QString& absolutePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Waits at most 5000 ms. An error reply or a timeout counts as failure, so ShowFileInFolder
    // falls back to opening the folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool ShowFileInFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return false;
    if (Replacement()) return Replacement()(info.absoluteFilePath());
    if (AskFileManager(info.absoluteFilePath())) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void SetShowFileInFolderFunction(ShowFileInFolderFunction function)
{
    Replacement() = std::move(function);
}
