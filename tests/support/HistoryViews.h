#pragma once
// The history views offscreen: their reads run on a thread of their own, so
// a test waits for the answers before it looks.
#include <QCoreApplication>
#include <QTest>

#include "history/HistoryStore.h"

// Until `view` has the answer to everything it asked, the pages its table
// asks for itself once rows came among them; false when that takes longer
// than `timeoutMs`.
template <class TView> bool Settle(const TView& view, int timeoutMs = 20000) {
    for (int round = 0; round < 1000; ++round) {
        if (!QTest::qWaitFor([&] { return !view.Reading(); }, timeoutMs))
            return false;
        // A table that shows its last row asks for more from a zero timer.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (!view.Reading())
            return true;
    }
    return false;
}

// One session's record as a station's store keeps it.
inline void RecordSession(THistoryStore& store, const TSessionRecord& record) {
    store.Began(record);
    store.RadioIdentified(record, false);
    if (record.FlashTouched)
        store.FlashTouched(record);
    store.Ended(record);
}
