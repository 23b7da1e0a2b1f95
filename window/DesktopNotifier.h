#pragma once
#include <QDBusConnection>
#include <optional>

#include "window/EndNotifier.h"

// The desktop's notifications (the freedesktop Notify call over D-Bus) where
// a notification service runs on the session bus; nothing where none does.
// The call is sent without waiting for its reply.
class TDesktopNotifier final : public TEndNotifier {
  public:
    // The session bus, when the environment names one.
    TDesktopNotifier();
    explicit TDesktopNotifier(QDBusConnection bus);

    void UpdateEnded(const QString& summary, const QString& body, bool sound) override;
    // Whether the last UpdateEnded found a service and sent it the notification.
    bool Sent() const { return m_Sent; }

  private:
    std::optional<QDBusConnection> m_Bus;
    bool m_Sent = false;
};
