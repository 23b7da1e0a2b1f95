#pragma once
#include <QObject>
#include <QTimer>

#include "platform/MessagePump.h"

// The Qt event loop seen as the message pump of the long operations.
class TQtMessagePump final : public QObject, public TMessagePump {
  public:
    TQtMessagePump();
    // Ends a tick delay early when the application is asked to quit (its
    // last window closed); the request itself goes on to the application.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ProcessMessages() override;
    void WaitAndProcessMessages() override;
    void DelayTicks(int32_t ticks) override;
    void DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) override;
    int64_t TickCount() override;

    // The monotonic millisecond clock the ticks are counted on.
    static int64_t Milliseconds();

  private:
    // Wakes a blocked wait whose condition changes without an event of its
    // own (the kernel's output queue draining, CTS). It runs on while waits
    // follow each other (one per reply) and stops at the first interval
    // without one.
    QTimer m_Wake;
    bool m_WaitedSinceWake = false;
    bool m_QuitRequested = false;
};
