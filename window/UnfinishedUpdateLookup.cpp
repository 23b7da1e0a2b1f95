#include "window/UnfinishedUpdateLookup.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "history/HistorySource.h"
#include "history/HistoryThreads.h"
#include "history/UnfinishedUpdate.h"

// Whether the receiver still lives, for threads that outlive it.
struct TUnfinishedUpdateLookup::TShared {
    std::mutex Lock;
    QObject* Receiver = nullptr;
    std::vector<THistorySource*> Asking; // the sources while they are asked
    int Running = 0;                     // threads not yet done with Qt
    std::condition_variable Done;
};

namespace {

// Long enough for a file to answer; a depot that is still connecting is not
// waited for.
constexpr auto ThreadPatience = std::chrono::seconds(2);

} // namespace

TUnfinishedUpdateLookup::TUnfinishedUpdateLookup(QString filePath, QString depotUri)
    : m_FilePath(std::move(filePath)), m_DepotUri(std::move(depotUri)),
      m_Receiver(std::make_unique<QObject>()), m_Shared(std::make_shared<TShared>()) {
    m_Shared->Receiver = m_Receiver.get();
}

TUnfinishedUpdateLookup::~TUnfinishedUpdateLookup() {
    std::unique_lock<std::mutex> lock(m_Shared->Lock);
    m_Shared->Receiver = nullptr;
    for (THistorySource* source : m_Shared->Asking)
        source->Cancel();
    // A thread still inside Qt's SQL when the program ends would take it down.
    if (!m_Shared->Done.wait_for(lock, ThreadPatience, [&] { return m_Shared->Running == 0; }))
        NoteHistoryThreadLeftRunning();
}

void TUnfinishedUpdateLookup::Ask(const std::string& serialNumber, TAnswer answer) {
    {
        const std::lock_guard<std::mutex> lock(m_Shared->Lock);
        ++m_Shared->Running;
    }
    std::thread([shared = m_Shared, file = m_FilePath, uri = m_DepotUri, serialNumber,
                 answer = std::move(answer)] {
        // Several lookups may ask at once: each takes back only its own.
        std::vector<THistorySource*> mine;
        const std::optional<THistoryRecord> update =
            AskHistoryForUnfinishedUpdate(
                file, uri, serialNumber,
                [&shared, &mine](std::span<THistorySource* const> sources) {
                    const std::lock_guard<std::mutex> lock(shared->Lock);
                    for (THistorySource* source : mine)
                        std::erase(shared->Asking, source);
                    mine.assign(sources.begin(), sources.end());
                    shared->Asking.insert(shared->Asking.end(), mine.begin(), mine.end());
                    return shared->Receiver != nullptr;
                })
                .Update;
        const std::lock_guard<std::mutex> lock(shared->Lock);
        // A receiver deleted later drops the answer with its posted events.
        if (shared->Receiver)
            QMetaObject::invokeMethod(
                shared->Receiver, [answer, update] { answer(update); }, Qt::QueuedConnection);
        --shared->Running;
        shared->Done.notify_all();
    }).detach();
}
