/*
 * Runs Qt's event loop in slices for code that waits in place, until something happens or ticks
 * have passed.
 */
#include "platform/qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>

namespace {
constexpr int WakeIntervalMs = 20;
}

TQtMessagePump::TQtMessagePump() {
    m_Wake.setInterval(WakeIntervalMs);
    m_Wake.setTimerType(Qt::CoarseTimer);
}

void TQtMessagePump::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TQtMessagePump::WaitAndProcessMessages() {
    // The timer bounds the wait: without it, WaitForMoreEvents would block until some other event
    // came.
    m_Wake.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    m_Wake.stop();
}

void TQtMessagePump::DelayTicks(int32_t ticks) {
    // The current tick is already partly over, so the loop runs past end: 2 ticks from count 10
    // last until count 13.
    const int64_t end = TickCount() + ticks;
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    while (TickCount() <= end && !QCoreApplication::closingDown()) {
        const int64_t nowMs = TickCount() * TickMilliseconds;
        const int64_t remaining = (end + 1) * TickMilliseconds - nowMs;
        step.start(static_cast<int>(std::max<int64_t>(1, remaining)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        step.stop();
    }
}

int64_t TQtMessagePump::TickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() /
           TickMilliseconds;
}
