#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

bool SessionBusExpected()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void DesktopNotice::Show(const QString& summary, const QString& body)
{
    if (!m_tried) {
        m_tried = true;
        m_connected = SessionBusExpected() && QDBusConnection::sessionBus().isConnected();
    }
    if (!m_connected) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("varnok"));
    call << QStringLiteral("Varnok") << 0u << QStringLiteral("varnok") << summary << body << QStringList() << hints
         << -1;
    QDBusConnection::sessionBus().send(call);
}
