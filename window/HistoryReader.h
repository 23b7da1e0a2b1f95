#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "history/HistoryFile.h"
#include "texts/OperatorTexts.h"
#include "window/RadiosTableModel.h"

class QThread;
class THistorySource;

// Where a history view reads: this station's file, or the depot every
// station sends its records to.
enum THistoryOrigin { hoStation, hoDepot };

// What a view asked.
enum THistoryQuestion { hqRecords, hqCount, hqRadios, hqExport };

struct THistoryPage {
    std::vector<THistoryRecord> Records;
    // The last record's: the next page starts after it.
    std::optional<THistoryPosition> Last;
};

struct THistoryExport {
    QString Path;
    int64_t Records = 0;
    bool Written = false;
    // Why nothing was written: the file's words, or the history's problem.
    QString WriteProblem;
    TOperatorText ReadProblem;
};

// Asks a history source on a thread of its own, so the window never waits
// for a file or a depot: a depot may take its connect timeout to say it is
// not there, and a question over a million records a while to answer. Each
// source has its own thread (made when first asked), makes its source there
// and uses it only there: a depot still connecting never holds up a view
// that went back to this station.
//
// Answers come back as signals on the thread that made the reader, and only
// to questions asked since the last Restart: a view that changed its filter
// or source meanwhile never sees an answer to its old one.
class THistoryReader final : public QObject {
    Q_OBJECT

  public:
    THistoryReader(QString filePath, QString depotUri, QObject* parent = nullptr);
    // Cancels what the reader waits on. A thread still making a depot's
    // connection, which nothing cuts short, is left to end on its own.
    ~THistoryReader() override;
    THistoryReader(const THistoryReader&) = delete;
    THistoryReader& operator=(const THistoryReader&) = delete;

    // Forgets every question asked so far: a depot's wait for one ends now,
    // a stream stops at its next row, and none of them is answered.
    void Restart();
    // Whether a question asked since Restart awaits its answer.
    bool Busy() const { return m_Waiting > 0; }

    // `page` with its Limit and After: a page of records.
    void ReadRecords(THistoryOrigin origin, const THistoryFilter& page);
    void CountRecords(THistoryOrigin origin, const THistoryFilter& filter);
    // Every radio, in batches as they come.
    void ReadRadios(THistoryOrigin origin, const TRadioFilter& filter);
    // Every record `filter` lets through, as CSV to `path`.
    void ExportRecords(THistoryOrigin origin, const THistoryFilter& filter, const QString& path);

  signals:
    void RecordsRead(const THistoryPage& page);
    void RecordsCounted(qint64 count);
    // `last`: no batch follows.
    void RadiosRead(const std::vector<TRadioRow>& rows, bool last);
    void RecordsExported(const THistoryExport& result);
    // The question could not be answered; for radios, what came before stays.
    void Failed(THistoryQuestion question, const TOperatorText& problem);

  private:
    // Lives on one source's thread and makes the source there.
    class TReadWorker;
    // What a worker is asking now, for Restart on this thread to cancel.
    struct TAsking {
        std::mutex Lock;
        THistorySource* Source = nullptr;
        int Generation = -1;
        bool Cancelled = false;
    };
    // Shared with the workers, which may outlive the reader.
    struct TShared {
        // Grows at every Restart; a question carries the one it was asked in.
        std::atomic<int> Generation{0};
        TAsking Asking[2];
    };
    struct TWorker {
        QThread* Thread = nullptr;
        TReadWorker* Worker = nullptr;
    };

    TReadWorker& Worker(THistoryOrigin origin);
    template <class TJob> void Post(THistoryOrigin origin, TJob job);

    const QString m_FilePath;
    const QString m_DepotUri;
    std::shared_ptr<TShared> m_Shared;
    TWorker m_Workers[2];
    // Questions of this generation not answered yet.
    int m_Waiting = 0;
};
