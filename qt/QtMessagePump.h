#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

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

    int AddTimerTrigger(std::function<void()> expired) override;
    void SetTimerTrigger(int handle, int32_t ticks, bool activate) override;
    void RemoveTrigger(int handle) override;

    // The monotonic millisecond clock the ticks are counted on.
    static int64_t Milliseconds();

  private:
    struct TTrigger {
        QTimer* timer = nullptr; // child of the pump
        std::function<void()> expired;
        int32_t ticks = 0;
        int64_t expiresAtMs = 0;
        bool armed = false;
        // When the timer fires: a rearm that expires later leaves it
        // running, and it starts again for the rest when it fires early.
        int64_t firesAtMs = 0;
    };
    void StartTrigger(TTrigger& trigger, int64_t now);
    void TriggerTimeout(int handle);

    std::map<int, TTrigger> m_Triggers;
    // Wakes a blocked wait whose condition changes without an event of its
    // own (the kernel's output queue draining, CTS). It runs on while waits
    // follow each other (one per reply) and stops at the first interval
    // without one.
    QTimer m_Wake;
    bool m_WaitedSinceWake = false;
    bool m_QuitRequested = false;
};
