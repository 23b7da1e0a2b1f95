#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/HistoryFile.h"

// Asks this station's history and the depot's, off the window's thread,
// whether a radio's last update may have left it half-written. A depot may
// take its connect timeout to answer; the window never waits for it. A
// history that cannot be read answers "none".
class TUnfinishedUpdateLookup {
  public:
    using TAnswer = std::function<void(const std::optional<THistoryRecord>& update)>;

    TUnfinishedUpdateLookup(QString filePath, QString depotUri);
    // An answer still on its way is dropped; its thread ends on its own.
    ~TUnfinishedUpdateLookup();
    TUnfinishedUpdateLookup(const TUnfinishedUpdateLookup&) = delete;
    TUnfinishedUpdateLookup& operator=(const TUnfinishedUpdateLookup&) = delete;

    // `answer` runs later on this thread, unless the lookup is gone by then.
    void Ask(const std::string& serialNumber, TAnswer answer);

  private:
    struct TShared;
    const QString m_FilePath;
    const QString m_DepotUri;
    // Receives the answers on this thread.
    std::unique_ptr<QObject> m_Receiver;
    std::shared_ptr<TShared> m_Shared;
};
