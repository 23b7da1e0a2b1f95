#include "window/DesktopNotifier.h"

#include <QApplication>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

const char NotificationService[] = "org.freedesktop.Notifications";
const char NotificationPath[] = "/org/freedesktop/Notifications";
constexpr int OwnerQueryTimeoutMs = 500;

// Asking for the session bus where the environment names none would have the
// D-Bus library launch one.
bool SessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

} // namespace

TDesktopNotifier::TDesktopNotifier() {
    if (SessionBusNamed())
        m_Bus = QDBusConnection::sessionBus();
}

TDesktopNotifier::TDesktopNotifier(QDBusConnection bus) : m_Bus(std::move(bus)) {}

void TDesktopNotifier::UpdateEnded(const QString& summary, const QString& body, bool sound) {
    m_Sent = false;
    if (sound)
        QApplication::beep();
    if (!m_Bus || !m_Bus->isConnected())
        return;
    // Asked first, and briefly: a call to a name nobody holds could wait for
    // a service to be started, and a bus that hangs must not hold the window.
    QDBusMessage owned = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
    owned << QString(NotificationService);
    const QDBusMessage answer = m_Bus->call(owned, QDBus::Block, OwnerQueryTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty() ||
        !answer.arguments().constFirst().toBool())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(NotificationService, NotificationPath,
                                                         NotificationService, "Notify");
    QVariantMap hints;
    hints["desktop-entry"] = QStringLiteral("org.brantwick.Brantwick");
    if (sound)
        hints["sound-name"] = QStringLiteral("complete");
    notify << QStringLiteral("Brantwick") << 0u << QStringLiteral("brantwick") << summary << body
           << QStringList() << hints << -1;
    m_Sent = m_Bus->send(notify);
}
