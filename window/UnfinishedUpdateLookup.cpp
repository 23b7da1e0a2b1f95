#include "window/UnfinishedUpdateLookup.h"

#include <mutex>
#include <thread>

#include "history/HistorySource.h"
#include "history/UnfinishedUpdate.h"

// Whether the receiver still lives, for threads that outlive it.
struct TUnfinishedUpdateLookup::TShared {
    std::mutex Lock;
    QObject* Receiver = nullptr;
};

TUnfinishedUpdateLookup::TUnfinishedUpdateLookup(QString filePath, QString depotUri)
    : m_FilePath(std::move(filePath)), m_DepotUri(std::move(depotUri)),
      m_Receiver(std::make_unique<QObject>()), m_Shared(std::make_shared<TShared>()) {
    m_Shared->Receiver = m_Receiver.get();
}

TUnfinishedUpdateLookup::~TUnfinishedUpdateLookup() {
    const std::lock_guard<std::mutex> lock(m_Shared->Lock);
    m_Shared->Receiver = nullptr;
}

void TUnfinishedUpdateLookup::Ask(const std::string& serialNumber, TAnswer answer) {
    std::thread([shared = m_Shared, file = m_FilePath, uri = m_DepotUri, serialNumber,
                 answer = std::move(answer)] {
        // Made and used on this thread only, as the sources require.
        std::unique_ptr<THistorySource> station = FileHistory(file);
        std::unique_ptr<THistorySource> depot;
        if (!uri.isEmpty()) {
            TOperatorText problem;
            depot = DepotHistory(uri, problem);
        }
        THistorySource* const sources[] = {station.get(), depot.get()};
        const std::optional<THistoryRecord> update =
            FindUnfinishedUpdate(sources, serialNumber).Update;
        const std::lock_guard<std::mutex> lock(shared->Lock);
        // A receiver deleted later drops the answer with its posted events.
        if (shared->Receiver)
            QMetaObject::invokeMethod(
                shared->Receiver, [answer, update] { answer(update); }, Qt::QueuedConnection);
    }).detach();
}
