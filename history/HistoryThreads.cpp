#include "history/HistoryThreads.h"

#include <atomic>

namespace {

// Once set, stays: a detached thread's end is never awaited.
std::atomic<bool> ThreadLeftRunning{false};

} // namespace

void NoteHistoryThreadLeftRunning() {
    ThreadLeftRunning.store(true);
}

bool HistoryThreadLeftRunning() {
    return ThreadLeftRunning.load();
}
