#pragma once
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

// A private D-Bus session bus for one test: its own dbus-daemon, ended with it.
class TSessionBus {
  public:
    TSessionBus() {
        m_Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_Daemon.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_Daemon.canReadLine() && waited.elapsed() < 5000)
            m_Daemon.waitForReadyRead(100);
        m_Address = QString::fromUtf8(m_Daemon.readLine()).trimmed();
    }
    ~TSessionBus() {
        for (const QString& name : m_Connections)
            QDBusConnection::disconnectFromBus(name);
        m_Daemon.terminate();
        if (!m_Daemon.waitForFinished(5000))
            m_Daemon.kill();
    }
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    // Empty when the daemon did not start.
    const QString& Address() const { return m_Address; }
    // A connection of its own to the bus, closed with it.
    QDBusConnection Connect(const QString& name) {
        m_Connections.push_back(name);
        return QDBusConnection::connectToBus(m_Address, name);
    }

  private:
    QProcess m_Daemon;
    QString m_Address;
    std::vector<QString> m_Connections;
};

// A desktop's notification service as far as Notify: keeps every call.
class TFakeNotifications final : public QDBusVirtualObject {
  public:
    struct TCall {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    // Takes the service's name on `bus`; false when it could not.
    bool Serve(QDBusConnection bus) {
        m_Bus = bus;
        return bus.registerVirtualObject("/org/freedesktop/Notifications", this) &&
               bus.registerService("org.freedesktop.Notifications");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify" || message.arguments().size() != 8)
            return false;
        const QList<QVariant> a = message.arguments();
        Calls.push_back(
            {a[0].toString(), a[3].toString(), a[4].toString(), qdbus_cast<QVariantMap>(a[6])});
        connection.send(message.createReply(QVariant::fromValue(uint(Calls.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Handles events until a call has come or `ms` have passed.
    bool AwaitCall(int ms = 5000) {
        QElapsedTimer waited;
        waited.start();
        while (Calls.empty() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !Calls.empty();
    }

    std::vector<TCall> Calls;

  private:
    QDBusConnection m_Bus{QString()};
};
