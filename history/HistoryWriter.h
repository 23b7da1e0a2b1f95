#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryDepot.h"
#include "session/RecordFields.h"
#include "texts/OperatorTexts.h"

// Writes the records a session hands over on a thread of its own, and sends
// them to the depot on another, each with its own connections, so that no
// file lock, full disk or stalled server ever reaches the thread that speaks
// to the radio, and a stalled server never holds up the file. Threads rather
// than a helper process: records stay in this process's memory and spool,
// and the window needs nothing started beside it.
//
// Each handed state of a record replaces the one before it. What the file
// cannot take now (another program holds it, the disk is full) goes to this
// process's spool at once and is written when the file takes it, by this
// process or, if it ends first, by the next one that writes the history.
// Records for the depot are sent while no session of this process runs, each
// wait bounded (connect, statement, lock); a failed send is tried again later.
class THistoryWriter {
  public:
    THistoryWriter(QString path, std::optional<TDepotAddress> depot, std::string station);
    // Finish with the normal bound.
    ~THistoryWriter();
    THistoryWriter(const THistoryWriter&) = delete;
    THistoryWriter& operator=(const THistoryWriter&) = delete;

    // From any thread; takes a lock only to queue the record.
    void Hand(THistoryRecord record);
    // Waits until everything handed so far is in the file and the depot was
    // tried if it is due, or the file refuses it (not only "later"), or the
    // bound passes; true when it is all in the file.
    bool Flush(std::chrono::milliseconds bound);
    // The program is asked to end: the depot's wait ends now, none begins.
    void Terminate();
    // Writes what it can within `bound` (what it cannot stays spooled),
    // sends what the depot takes by then, and stops the threads; `poll`, if
    // any, is called every 50 ms meanwhile (a termination request it brings
    // shortens the bound). A thread still held inside a server's connect past
    // the bound is left to end on its own, holding nothing of the caller's.
    void Finish(std::chrono::milliseconds bound, const std::function<void()>& poll = {});

    // New problems since the last call, each told once.
    std::vector<TOperatorText> TakeProblems();
    // Called on the writer's thread when a problem is new; set before the
    // first Hand.
    void SetProblemSignal(std::function<void()> signal);

  private:
    struct TShared;
    static void RunFile(std::shared_ptr<TShared> shared);
    static void RunDepot(std::shared_ptr<TShared> shared);

    std::shared_ptr<TShared> m_Shared;
    std::thread m_FileThread;
    std::thread m_DepotThread;
};

// How long the program's end waits for records: the file, then the depot.
inline constexpr std::chrono::milliseconds HistoryFinishBound{1500};
inline constexpr std::chrono::milliseconds HistoryTerminateBound{600};

