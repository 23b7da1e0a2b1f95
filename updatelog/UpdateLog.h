#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "session/RecordFields.h"
#include "session/SessionRecorder.h"

inline constexpr char UpdateLogFileName[] = "brantwick-update.log";
inline constexpr uint64_t UpdateLogMaxBytes = 1 << 20;

// The update log a technician sends to support: one plain-text entry per
// update or readout in <directory>/brantwick-update.log.
//
//   === 2026-12-16T08:01:02+0100 update
//   user: ana
//   port: COM3 (as the technician named it)
//   device: /dev/ttyUSB0
//   pid: 4242 (the process, as in the wire trace's lines)
//   firmware: Release 7
//   set-sha256: <64 hex>
//   image-sha256: loader <64 hex>
//   radio serialNumber: 0A-00-FF-10-01-02-03-04
//   after serialNumber: 0A-00-FF-10-01-02-03-04  (or "after: not read after the update")
//   step +0.004 s: Extracting embedded files...
//   stop +9.120 s
//   outcome: stopped
//   text: Update stopped.
//   === end
//
// Several processes write the same log at once (one command line per radio
// on a bench), so an entry is gathered in memory and goes out whole, with one
// write(2) on a file opened for appending, when it ends: entries never
// interleave, and each reads on its own without any mark on its lines. The
// price is that a killed process leaves no entry here; the history keeps a
// cut-short record of it instead. An entry without its end line is one whose
// recorder went away before the session ended.
//
// Rotation happens under an exclusive lock on brantwick-update.log.lock, and
// the entry is written under the same lock to the file opened after it, so
// two processes never both move a full log aside (losing a generation) and
// none appends to a log just moved aside. A log that has reached `maxBytes`
// when an entry is written becomes .1 (the old .1 becomes .2, the old .2
// goes). A lock another process keeps for more than a second is not waited
// for: the entry goes out without it.
//
// A log that cannot be written never stops an update: OnProblem hears of it
// once, and the log tries again at the next entry.
class TUpdateLog final : public TSessionRecorder {
  public:
    explicit TUpdateLog(std::string directory, uint64_t maxBytes = UpdateLogMaxBytes);
    // Writes an entry still open, without its end line.
    ~TUpdateLog() override;
    TUpdateLog(const TUpdateLog&) = delete;
    TUpdateLog& operator=(const TUpdateLog&) = delete;

    std::string FilePath() const { return m_Path; }
    // Why the log was last not written; empty while it was.
    const std::string& Problem() const { return m_Problem; }
    std::function<void(const std::string& problem)> OnProblem;

    void Began(const TSessionRecord& record) override;
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void Step(const TStepEvent& event) override;
    void Stopped() override;
    void Ended(const TSessionRecord& record) override;

  private:
    // The record's fields the log writes at `phase`, in the table's order.
    void AddFields(TLogPhase phase, const TSessionRecord& record);
    void Add(const std::string& line);
    void WriteEntry();
    void Rotate();
    void FailWith(const std::string& problem);
    std::string Elapsed() const;

    std::string m_Directory;
    std::string m_Path;
    uint64_t m_MaxBytes;
    bool m_Reported = false;
    std::string m_Problem;
    bool m_InEntry = false;
    std::string m_Entry;
    std::chrono::steady_clock::time_point m_Start;
    bool m_InCountdown = false;
};

// One line of a log: control characters would break the entry's shape or
// steer the terminal it is read on, so a line break becomes " / " and the
// rest is made safe as ShownSafe makes it.
std::string LogLineText(const std::string& text);
