/*
 * Stands between a stream of positions and a QProgressBar. SetPosition keeps the newest inner
 * position in m_Held and queues at most one call to show it, while the range's ends skip the queue
 * and Flush shows what is held at once. Moves go through Show, which calls OnMoved only when the
 * value changes.
 */
#include "window/ProgressPacer.h"

#include <QProgressBar>
#include <cstdlib>

TProgressPacer::TProgressPacer(QProgressBar& bar) : QObject(&bar), m_Bar(bar) {}

TProgressPacer& TProgressPacer::Of(QProgressBar& bar) {
    if (auto* pacer = bar.findChild<TProgressPacer*>(QString(), Qt::FindDirectChildrenOnly))
        return *pacer;
    return *new TProgressPacer(bar);
}

void TProgressPacer::SetRange(int32_t minimum, int32_t maximum) {
    m_Held.reset();
    m_Bar.setRange(minimum, maximum);
    Show(minimum);
}

void TProgressPacer::SetPosition(int32_t position) {
    if (position < m_Bar.minimum() || position > m_Bar.maximum())
        return;
    if (position == m_Bar.minimum() || position == m_Bar.maximum()) {
        m_Held.reset();
        Show(position);
        return;
    }
    m_Held = position;
    // The bar's own check would still cost a text per call: a queued move
    // is only asked for when there is a visible one to make.
    if (m_Queued || !MovesEnough(position))
        return;
    m_Queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the bar moves, so that a position reported from within OnMoved can
            // queue the next call.
            m_Queued = false;
            if (m_Held && MovesEnough(*m_Held))
                ShowHeld();
        },
        Qt::QueuedConnection);
}

void TProgressPacer::Flush() {
    if (m_Held)
        ShowHeld();
}

bool TProgressPacer::MovesEnough(int32_t position) const {
    const int64_t span = int64_t{m_Bar.maximum()} - m_Bar.minimum();
    // For a range of 0 to 50000 and a bar at 0, position 49 gives 49000 and waits, while 50 gives
    // 50000 and is shown. The 64-bit arithmetic keeps wide ranges from overflowing.
    return std::llabs(int64_t{position} - m_Bar.value()) * 1000 >= span;
}

void TProgressPacer::ShowHeld() {
    const int32_t position = *m_Held;
    m_Held.reset();
    Show(position);
}

void TProgressPacer::Show(int32_t position) {
    if (position == m_Bar.value())
        return;
    m_Bar.setValue(position);
    if (OnMoved)
        OnMoved();
}
