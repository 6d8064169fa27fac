#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

// How long the first notice waits for the server to say what it shows.
constexpr int kCapabilitiesWaitMs = 2000;

QDBusMessage Call(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

bool SessionBusExpected()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

bool DesktopNotice::Show(const QString& summary, const QString& body)
{
    if (!m_tried) {
        m_tried = true;
        m_connected = SessionBusExpected() && QDBusConnection::sessionBus().isConnected();
        // A server that shows markup in the body reads "&" and "<" in a title or a file name as
        // markup: there they are written escaped. Asked once; no answer counts as plain text.
        if (m_connected) {
            const QDBusMessage reply = QDBusConnection::sessionBus().call(Call(QStringLiteral("GetCapabilities")),
                                                                          QDBus::Block, kCapabilitiesWaitMs);
            m_bodyMarkup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
        }
    }
    if (!m_connected) return false;
    QDBusMessage call = Call(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("varnok"));
    call << QStringLiteral("Varnok") << 0u << QStringLiteral("varnok") << summary
         << (m_bodyMarkup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    return QDBusConnection::sessionBus().send(call);
}
