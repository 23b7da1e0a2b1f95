#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/SessionRecorder.h"

class THistoryDepot;

inline constexpr char HistoryFileName[] = "brantwick-history.sqlite";
// Outcomes of a record that has no session outcome (yet).
inline constexpr char InProgressOutcome[] = "in-progress";
inline constexpr char CutShortOutcome[] = "cut-short";

// One record as the history keeps it. Outcome is OutcomeName() of the
// session's outcome, "in-progress", or "cut-short" for a record whose process
// ended without completing it; only a completed one has an exit code.
struct THistoryRecord {
    // Unique across stations: what keeps a record from reaching the depot twice.
    std::string RecordId;
    TSessionRecord Record;
    std::string Outcome;
    std::optional<int> ExitCode;
};

struct THistoryFilter {
    std::string SerialNumber; // empty: any
    // SerialNumber is a part of the serial number, not all of it.
    bool SerialPart = false;
    std::optional<std::chrono::system_clock::time_point> Since;
    std::string Outcome; // an outcome name; empty: any
    int Limit = 0;       // 0: no limit
};

// The history of every update and readout in a SQLite file (WAL and a busy
// timeout, so several programs record at once), and, when a depot's
// PostgreSQL is named, in its table `updates` too.
//
// A record is inserted "in-progress" when the session begins, given the
// radio's versions when it is read, and completed in one statement at the end.
// Opening the store marks this station's in-progress records whose process is
// gone as "cut-short". Records for the depot wait in the file, marked pending,
// until the depot takes them: at the end of a session and at the next one's
// beginning; the depot's unique record id keeps a retry from sending twice.
//
// Nothing here fails an update: a file or depot that cannot be used is told to
// OnProblem once per kind of problem, and the store goes on without it.
class THistoryStore final : public TSessionRecorder {
  public:
    // `depotUri`: empty, or [History] Database's postgresql:// URI. The depot
    // is not contacted here; a reader never contacts it.
    explicit THistoryStore(const QString& filePath, const QString& depotUri = QString());
    ~THistoryStore() override;
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    QString FilePath() const { return m_FilePath; }
    // Why the file cannot be used, or empty while it can.
    const TOperatorText& Problem() const { return m_Problem; }
    std::function<void(const TOperatorText& problem)> OnProblem;

    // Newest first. False, with `error`, when the file cannot be read.
    bool Read(const THistoryFilter& filter, std::vector<THistoryRecord>& records,
              TOperatorText* error);
    // Records waiting for the depot; false when the file cannot say.
    bool PendingCount(int& count) const;
    // Sends what waits for the depot; false when some could not be sent.
    bool SendPending();

    void Began(const TSessionRecord& record) override;
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void Step(const TStepEvent& event) override;
    void Stopped() override;
    void Ended(const TSessionRecord& record) override;

  private:
    bool Open();
    void MarkCutShort();
    bool Write(const TSessionRecord& record, const std::string& outcome);
    void Report(TOperatorText& reported, const TOperatorText& problem);

    QString m_FilePath;
    QString m_Connection;
    bool m_Open = false;
    TOperatorText m_Problem;
    TOperatorText m_ReportedProblem;
    TOperatorText m_DepotProblem;
    TOperatorText m_ReportedDepotProblem;
    std::unique_ptr<THistoryDepot> m_Depot;
    // The session being recorded: its row's id.
    std::string m_RecordId;
    // What the operator last saw: a cut-short record's last words.
    std::string m_LastStep;
};

// <data folder>/brantwick-history.sqlite, beside the update log.
QString HistoryFilePath();
