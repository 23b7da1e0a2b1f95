#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryFile.h"
#include "session/RecordFields.h"
#include "session/SessionRecorder.h"

class QObject;
class THistoryWriter;

inline constexpr char HistoryFileName[] = "brantwick-history.sqlite";

// The history of every update and readout: a SQLite file (WAL, 0600), and,
// when a depot's PostgreSQL is named, its table `updates` too.
//
// As a recorder, it only hands each state of the record (begun, radio read,
// step, ended) to a writer thread (HistoryWriter): the session's thread never
// waits for a file or a server. A record is "in-progress" from the session's
// beginning and completed at its end; one whose process is gone without
// completing it becomes "cut-short". Records for the depot wait in the file,
// marked pending, until the depot takes them, between sessions. An update
// whose password was refused or withdrawn is no record: it stays in the log.
//
// Reading happens on the caller's thread with a connection of its own, and
// never waits long for a writer: WAL readers do not.
//
// Nothing here fails an update: a file or depot that cannot be used is told to
// OnProblem once per kind of problem, on the thread that made the store.
class THistoryStore final : public TSessionRecorder {
  public:
    enum TUse {
        huRecord, // a program's sessions write through it
        huRead,   // only reads: makes nothing, contacts no depot
    };
    // `depotUri`: empty, or [History] Database's postgresql:// URI.
    // `station`: the name this station's records carry, whose unfinished
    // records it may mark cut short; empty: the host name.
    explicit THistoryStore(const QString& filePath, const QString& depotUri = QString(),
                           TUse use = huRecord, const std::string& station = {});
    // Waits a bounded time for what was handed over; the rest stays spooled.
    ~THistoryStore() override;
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    QString FilePath() const { return m_FilePath; }
    // The last problem told, or empty.
    const TOperatorText& Problem() const { return m_Problem; }
    std::function<void(const TOperatorText& problem)> OnProblem;

    // Newest first, one record at a time. False, with `error`, when the file
    // cannot be read.
    bool ForEach(const THistoryFilter& filter, const THistoryVisitor& visit, TOperatorText* error);
    bool Read(const THistoryFilter& filter, std::vector<THistoryRecord>& records,
              TOperatorText* error);
    bool Count(const THistoryFilter& filter, int64_t& count, TOperatorText* error);
    // `station`'s latest completed updates of each of its slots, as many as
    // the slots' health looks at (session/SlotHealth.h).
    bool SlotUpdates(const std::string& station, std::vector<THistoryRecord>& records,
                     TOperatorText* error);
    // Records waiting for the depot; false when the file cannot say.
    bool PendingCount(int& count);

    // Until what was handed over is written (or spooled) and the depot tried;
    // true when all of it is in the file. For tests and the end of a program.
    bool Flush(std::chrono::milliseconds bound = std::chrono::seconds(5));
    // The program is asked to end: a depot's wait ends now.
    void Terminate();
    // The end of the program's records: what was handed over is written (or
    // spooled) and sent within a bounded time; `poll` runs the caller's
    // events meanwhile, so a signal still cuts it short.
    void Finish(const std::function<void()>& poll = {});

    void Began(const TSessionRecord& record) override;
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void FlashTouched(const TSessionRecord& record) override;
    void Step(const TStepEvent& event) override;
    void Stopped() override;
    void Ended(const TSessionRecord& record) override;

  private:
    void Hand(const TSessionRecord& record, bool ended);
    void DeliverProblems();
    void Tell(const TOperatorText& problem);
    THistoryFile& Reader();

    QString m_FilePath;
    TUse m_Use;
    TOperatorText m_Problem;
    // Found before anyone could hear it: told with the first record.
    TOperatorText m_UntoldProblem;
    bool m_FileProblemTold = false;
    bool m_DepotConfigured = false;
    std::unique_ptr<THistoryWriter> m_Writer;
    std::unique_ptr<THistoryFile> m_Reader;
    std::unique_ptr<QObject> m_Context;
    // The session being recorded: its record's id, last state and revision.
    std::string m_RecordId;
    int64_t m_Revision = 0;
    TSessionRecord m_Current;
    std::string m_LastStep;
    // An update is recorded once its password was taken: one refused or
    // withdrawn touched no radio and stays in the log only.
    bool m_Handed = false;
};

// <data folder>/brantwick-history.sqlite, beside the update log.
QString HistoryFilePath();
