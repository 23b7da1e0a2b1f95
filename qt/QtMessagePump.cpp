#include "qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <chrono>

namespace {
constexpr int WakeIntervalMs = 20;
}

TQtMessagePump::TQtMessagePump() {
    m_Wake.setInterval(WakeIntervalMs);
    m_Wake.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_Wake, &QTimer::timeout, this, [this] {
        if (!m_WaitedSinceWake)
            m_Wake.stop();
        m_WaitedSinceWake = false;
    });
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
    m_WaitedSinceWake = true;
    if (!m_Wake.isActive())
        m_Wake.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TQtMessagePump::DelayTicks(int32_t ticks) {
    DelayTicksWhile(ticks, [] { return true; });
}

void TQtMessagePump::DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) {
    // Over once more than `ticks` ticks have passed: at the start of tick now + ticks + 1.
    const int64_t endMs = (TickCount() + ticks + 1) * TickMilliseconds;
    m_QuitRequested = false;
    QTimer step;
    step.setSingleShot(true);
    step.setTimerType(Qt::PreciseTimer);
    for (int64_t now = Milliseconds();
         now < endMs && !m_QuitRequested && !QCoreApplication::closingDown() && keepWaiting();
         now = Milliseconds()) {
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
