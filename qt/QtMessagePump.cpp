/*
 * Runs the Qt event loop on behalf of long operations, as single passes, waits and tick delays,
 * and provides watchdog triggers on the same monotonic clock. Waits are bounded by a timer so that
 * their conditions are looked at again even when no event arrives. Handlers run from the event
 * loop, so they can fire inside any of these waits.
 */
#include "qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <chrono>

namespace {
constexpr int WakeIntervalMs = 20;
constexpr int HighestTriggerHandle = 0xFFFF; // the link keeps handles in 16 bits
} // namespace

TQtMessagePump::TQtMessagePump() {
    m_Wake.setInterval(WakeIntervalMs);
    m_Wake.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_Wake, &QTimer::timeout, this, [this] {
        if (!m_WaitedSinceWake)
            m_Wake.stop();
        m_WaitedSinceWake = false;
    });
    // A pump made before the application object exists gets no filter, and its delays are then not
    // ended by a quit request.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool TQtMessagePump::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        m_QuitRequested = true;
    return false;
}

void TQtMessagePump::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtMessagePump::WaitAndProcessMessages() {
    // Set on each wait, so the running wake timer survives its next timeout instead of being
    // restarted for every wait.
    m_WaitedSinceWake = true;
    if (!m_Wake.isActive())
        m_Wake.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TQtMessagePump::DelayTicks(int32_t ticks) {
    DelayTicksWhile(ticks, [] { return true; });
}

// With 0 ticks this waits until the next tick begins, not zero time.
void TQtMessagePump::DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) {
    // Over once more than `ticks` ticks have passed: at the start of tick now + ticks + 1.
    const int64_t endMs = (TickCount() + ticks + 1) * TickMilliseconds;
    // Forgets an earlier quit request, so just one that arrives during this delay ends it.
    m_QuitRequested = false;
    QTimer step;
    step.setSingleShot(true);
    step.setTimerType(Qt::PreciseTimer);
    for (int64_t now = Milliseconds();
         now < endMs && !m_QuitRequested && !QCoreApplication::closingDown() && keepWaiting();
         now = Milliseconds()) {
        // Other events may end the wait early; the loop then tests everything again and waits for
        // what is left, at least 1 ms.
        step.start(static_cast<int>(std::max<int64_t>(1, endMs - now)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        step.stop();
    }
}

int64_t TQtMessagePump::TickCount() {
    return Milliseconds() / TickMilliseconds;
}

int64_t TQtMessagePump::Milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns the lowest free handle, relying on the map's order: with 1, 2 and 4 taken it gives 3.
// Zero means none is left.
int TQtMessagePump::AddTimerTrigger(std::function<void()> expired) {
    int handle = 1;
    for (const auto& entry : m_Triggers) {
        if (entry.first != handle)
            break;
        ++handle;
    }
    if (handle > HighestTriggerHandle)
        return 0;
    TTrigger& trigger = m_Triggers[handle];
    trigger.expired = std::move(expired);
    trigger.timer = new QTimer(this);
    trigger.timer->setSingleShot(true);
    trigger.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(trigger.timer, &QTimer::timeout, this,
                     [this, handle] { TriggerTimeout(handle); });
    return handle;
}

void TQtMessagePump::SetTimerTrigger(int handle, int32_t ticks, bool activate) {
    const auto it = m_Triggers.find(handle);
    if (it == m_Triggers.end())
        return;
    TTrigger& trigger = it->second;
    // The watchdog is armed and disarmed around every reply: the timer is
    // left to run rather than stopped and started each time.
    trigger.armed = activate;
    if (!activate)
        return;
    // Zero ticks rearms with the previous length.
    if (ticks != 0)
        trigger.ticks = ticks;
    // Expires once more than `ticks` ticks have passed on the tick clock.
    const int64_t now = Milliseconds();
    trigger.expiresAtMs = (now / TickMilliseconds + trigger.ticks + 1) * TickMilliseconds;
    // If the timer fires at 100 ms and the expiry moves to 150, it is left alone and
    // TriggerTimeout restarts it for the remaining 50. An expiry earlier than the planned firing
    // needs a restart now.
    if (!trigger.timer->isActive() || trigger.firesAtMs > trigger.expiresAtMs)
        StartTrigger(trigger, now);
}

void TQtMessagePump::StartTrigger(TTrigger& trigger, int64_t now) {
    trigger.firesAtMs = trigger.expiresAtMs;
    trigger.timer->start(static_cast<int>(std::max<int64_t>(0, trigger.expiresAtMs - now)));
}

// A disarmed trigger's timer still fires, and ends here without effect.
void TQtMessagePump::TriggerTimeout(int handle) {
    const auto it = m_Triggers.find(handle);
    if (it == m_Triggers.end() || !it->second.armed)
        return;
    const int64_t now = Milliseconds();
    if (it->second.expiresAtMs > now) {
        StartTrigger(it->second, now);
        return;
    }
    // Disarmed before the handler runs, so that the handler can arm it again.
    it->second.armed = false;
    // A copy: the handler may remove its own trigger.
    const std::function<void()> expired = it->second.expired;
    if (expired)
        expired();
}

void TQtMessagePump::RemoveTrigger(int handle) {
    const auto it = m_Triggers.find(handle);
    if (it == m_Triggers.end())
        return;
    // The trigger may be removed from its own expiry handler.
    it->second.timer->stop();
    it->second.timer->disconnect(this);
    // Deleted later because this may run inside the timer's own timeout signal.
    it->second.timer->deleteLater();
    m_Triggers.erase(it);
}
