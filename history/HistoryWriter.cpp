#include "history/HistoryWriter.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "history/HistoryFile.h"
#include "history/HistorySpool.h"
#include "history/HistoryThreads.h"
#include "history/HistoryTexts.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How soon a file that was busy or full is tried again.
constexpr auto FileRetry = 500ms;
constexpr auto FailedFileRetry = 3s;
// A file busy longer than this is told to the operator.
constexpr auto BusyWorthTelling = 1s;
// How soon a depot that could not take the records is tried again.
constexpr auto DepotRetry = 15s;
// How often a record under way goes to the spool again while the file waits.
constexpr auto SpoolInProgressEvery = 5s;
// Records sent to the depot in one transaction.
constexpr int DepotBatch = 500;
// What is left of the end's bound for a depot cut off at its deadline.
constexpr auto CancelGrace = 300ms;

} // namespace

struct THistoryWriter::TShared {
    QString Path;
    std::optional<TDepotAddress> DepotAddress;
    std::string Station;

    std::mutex Lock;
    std::condition_variable FileWake;
    std::condition_variable DepotWake;
    std::condition_variable Settled;
    std::deque<THistoryRecord> Queue;
    uint64_t Handed = 0;
    // Handed records written or spooled, and whether all of them are written.
    uint64_t Done = 0;
    bool AllWritten = true;
    // The first look at the file (spools of programs gone, records they
    // never finished) was taken.
    bool Housekept = false;
    // The file's last answer was no, not "later".
    bool FileRefuses = false;
    // Sessions of this process that began and have not ended: no depot then.
    int RunningSessions = 0;
    // Completed records went into the file since the depot last took all.
    bool DepotDue = false;
    bool DepotSending = false;
    Clock::time_point DepotRetryAt{};
    bool Stopping = false;
    bool Terminating = false;
    Clock::time_point Deadline{};
    bool FileFinished = false;
    bool DepotFinished = false;
    std::vector<TOperatorText> Problems;
    bool FileProblemTold = false;
    bool DepotProblemTold = false;
    std::function<void()> ProblemSignal;
    // The depot thread's connection while it sends, for Terminate.
    THistoryDepot* Depot = nullptr;

    void Tell(const TOperatorText& problem, bool depot) {
        std::function<void()> signal;
        {
            std::lock_guard<std::mutex> lock(Lock);
            bool& told = depot ? DepotProblemTold : FileProblemTold;
            if (told || problem.Empty())
                return;
            told = true;
            Problems.push_back(problem);
            signal = ProblemSignal;
        }
        if (signal)
            signal();
    }
    // Under Lock: the depot could take records now and nobody is at it.
    bool DepotWouldSend() const {
        return DepotAddress && DepotDue && !Terminating && RunningSessions == 0 &&
               Clock::now() >= DepotRetryAt;
    }
    bool Finished() const { return FileFinished && DepotFinished; }
};

THistoryWriter::THistoryWriter(QString path, std::optional<TDepotAddress> depot,
                               std::string station)
    : m_Shared(std::make_shared<TShared>()) {
    m_Shared->Path = std::move(path);
    m_Shared->DepotAddress = std::move(depot);
    m_Shared->Station = std::move(station);
    // What an earlier program left for the depot goes as soon as no session
    // runs; a thread of its own, so nothing waits for it meanwhile.
    m_Shared->DepotDue = m_Shared->DepotAddress.has_value();
    m_FileThread = std::thread(&THistoryWriter::RunFile, m_Shared);
    if (m_Shared->DepotAddress)
        m_DepotThread = std::thread(&THistoryWriter::RunDepot, m_Shared);
    else
        m_Shared->DepotFinished = true;
}

THistoryWriter::~THistoryWriter() {
    Finish(HistoryFinishBound);
}

void THistoryWriter::Hand(THistoryRecord record) {
    {
        std::lock_guard<std::mutex> lock(m_Shared->Lock);
        m_Shared->Queue.push_back(std::move(record));
        ++m_Shared->Handed;
    }
    m_Shared->FileWake.notify_one();
}

bool THistoryWriter::Flush(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_Shared->Lock);
    const uint64_t target = m_Shared->Handed;
    m_Shared->Settled.wait_for(lock, bound, [&] {
        return m_Shared->FileFinished || (m_Shared->Housekept && m_Shared->Done >= target &&
                                          (m_Shared->AllWritten || m_Shared->FileRefuses) &&
                                          !m_Shared->DepotSending && !m_Shared->DepotWouldSend());
    });
    return m_Shared->Done >= target && m_Shared->AllWritten;
}

void THistoryWriter::Terminate() {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    m_Shared->Terminating = true;
    if (m_Shared->Depot)
        m_Shared->Depot->Cancel();
    // A program asked to end by a signal ends within a second.
    if (m_Shared->Stopping)
        m_Shared->Deadline = std::min(m_Shared->Deadline, Clock::now() + HistoryTerminateBound);
    m_Shared->FileWake.notify_all();
    m_Shared->DepotWake.notify_all();
    m_Shared->Settled.notify_all();
}

void THistoryWriter::Finish(std::chrono::milliseconds bound, const std::function<void()>& poll) {
    if (!m_FileThread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_Shared->Lock);
    m_Shared->Stopping = true;
    m_Shared->Deadline =
        Clock::now() + (m_Shared->Terminating ? std::min(bound, HistoryTerminateBound) : bound);
    m_Shared->FileWake.notify_all();
    m_Shared->DepotWake.notify_all();
    while (!m_Shared->Finished() && Clock::now() < m_Shared->Deadline) {
        m_Shared->Settled.wait_until(lock, std::min(m_Shared->Deadline, Clock::now() + 50ms));
        if (poll) {
            // The caller's events, a termination request among them.
            lock.unlock();
            poll();
            lock.lock();
        }
    }
    if (!m_Shared->Finished()) {
        // Only a server can hold it this long: cut off, and said once.
        if (!m_Shared->DepotFinished && !m_Shared->DepotProblemTold &&
            (m_Shared->DepotSending || m_Shared->DepotDue)) {
            m_Shared->DepotProblemTold = true;
            m_Shared->Problems.push_back(
                Text(otDepotRefusesRecords, {Text(otDepotNoAnswer), m_Shared->Path.toStdString()}));
        }
        m_Shared->Terminating = true;
        if (m_Shared->Depot)
            m_Shared->Depot->Cancel();
        m_Shared->DepotWake.notify_all();
        m_Shared->Settled.wait_for(lock, CancelGrace, [&] { return m_Shared->Finished(); });
    }
    m_Shared->ProblemSignal = nullptr;
    const bool fileFinished = m_Shared->FileFinished;
    const bool depotFinished = m_Shared->DepotFinished;
    lock.unlock();
    // A thread still inside a connect ends within libpq's own timeout, and
    // holds nothing of the caller's: left to end on its own.
    if (fileFinished)
        m_FileThread.join();
    else
        m_FileThread.detach();
    if (m_DepotThread.joinable()) {
        if (depotFinished)
            m_DepotThread.join();
        else
            m_DepotThread.detach();
    }
    if (!fileFinished || !depotFinished)
        NoteHistoryThreadLeftRunning();
}

std::vector<TOperatorText> THistoryWriter::TakeProblems() {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    return std::exchange(m_Shared->Problems, {});
}

void THistoryWriter::SetProblemSignal(std::function<void()> signal) {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    m_Shared->ProblemSignal = std::move(signal);
}

void THistoryWriter::RunFile(std::shared_ptr<TShared> shared) {
    THistoryFile file(shared->Path, THistoryFile::faWrite);
    THistorySpool spool(shared->Path);
    spool.Reserve();

    // The newest state of each record not yet in the file, and the newest
    // revision of each already in the spool.
    std::map<std::string, THistoryRecord> unwritten;
    struct TSpooled {
        int64_t Revision;
        Clock::time_point At;
    };
    std::map<std::string, TSpooled> spooled;
    std::set<std::string> running;
    bool housekept = false;
    Clock::time_point fileRetryAt{};
    // Since when the file has been busy, while it is.
    Clock::time_point busySince{};
    bool busy = false;
    // The file's last answer: only a busy or full one is worth waiting for.
    TWriteOutcome lastOutcome = woWritten;

    // Takes over what programs that are gone left in their spools, then
    // marks what they never finished.
    const auto houseKeep = [&]() {
        TOperatorText problem;
        if (const TWriteOutcome opened = file.Open(problem); opened != woWritten) {
            lastOutcome = opened;
            if (opened != woBusy)
                shared->Tell(problem, false);
            return false;
        }
        for (THistorySpool::TOrphan& orphan : spool.TakeOrphans()) {
            const TWriteOutcome outcome =
                orphan.Records.empty() ? woWritten : file.Write(orphan.Records, problem);
            THistorySpool::Release(orphan, outcome == woWritten);
            if (outcome != woWritten) {
                lastOutcome = outcome;
                if (outcome != woBusy)
                    shared->Tell(problem, false);
                return false;
            }
        }
        file.MarkCutShort(shared->Station);
        lastOutcome = woWritten;
        return true;
    };

    // True when the file took them; else what it did not take is spooled.
    const auto writeUnwritten = [&]() {
        std::vector<THistoryRecord> records;
        for (const auto& [id, record] : unwritten)
            records.push_back(record);
        TOperatorText problem;
        const TWriteOutcome outcome = file.Write(records, problem);
        lastOutcome = outcome;
        if (outcome == woWritten) {
            busy = false;
            unwritten.clear();
            spooled.clear();
            spool.Clear();
            bool forDepot = false;
            for (const THistoryRecord& record : records)
                forDepot |= record.DepotPending && record.Outcome != InProgressOutcome;
            if (forDepot) {
                // A session's end is a new occasion, however recent the last failure.
                std::lock_guard<std::mutex> lock(shared->Lock);
                shared->DepotDue = true;
                shared->DepotRetryAt = {};
                shared->DepotWake.notify_one();
            }
            return true;
        }
        // The spool's room is kept for what matters: every end, and a state
        // under way now and then (its steps would fill it on a long wait).
        std::vector<THistoryRecord> fresh;
        const Clock::time_point now = Clock::now();
        for (const THistoryRecord& record : records) {
            const auto found = spooled.find(record.RecordId);
            if (found != spooled.end() && found->second.Revision >= record.Revision)
                continue;
            if (found != spooled.end() && record.Outcome == InProgressOutcome &&
                now - found->second.At < SpoolInProgressEvery)
                continue;
            fresh.push_back(record);
        }
        TOperatorText spoolProblem;
        if (!fresh.empty() && spool.Append(fresh, spoolProblem))
            for (const THistoryRecord& record : fresh)
                spooled[record.RecordId] = {record.Revision, now};
        // Several programs writing at once keep one another waiting a
        // moment: only a wait that lasts is news.
        if (outcome != woBusy || !busy)
            busySince = Clock::now();
        busy = outcome == woBusy;
        if (outcome != woBusy || Clock::now() - busySince >= BusyWorthTelling)
            shared->Tell(problem, false);
        fileRetryAt =
            Clock::now() + (outcome == woBusy || outcome == woFull ? FileRetry : FailedFileRetry);
        return false;
    };

    for (;;) {
        std::deque<THistoryRecord> batch;
        bool stopping = false;
        uint64_t taken = 0;
        {
            std::unique_lock<std::mutex> lock(shared->Lock);
            const auto hasWork = [&] {
                return !shared->Queue.empty() || shared->Stopping ||
                       ((!unwritten.empty() || !housekept) && Clock::now() >= fileRetryAt);
            };
            if (!hasWork()) {
                const Clock::time_point until =
                    !unwritten.empty() || !housekept ? fileRetryAt : Clock::now() + 1h;
                shared->FileWake.wait_until(lock, until, hasWork);
            }
            batch.swap(shared->Queue);
            taken = shared->Handed;
            stopping = shared->Stopping;
        }
        const bool handed = !batch.empty();
        for (THistoryRecord& record : batch) {
            if (record.Outcome == InProgressOutcome)
                running.insert(record.RecordId);
            else
                running.erase(record.RecordId);
            auto found = unwritten.find(record.RecordId);
            if (found == unwritten.end())
                unwritten.emplace(record.RecordId, std::move(record));
            else if (found->second.Revision < record.Revision)
                found->second = std::move(record);
        }
        const bool fileDue = Clock::now() >= fileRetryAt || handed || stopping;
        if (!housekept && fileDue) {
            housekept = houseKeep();
            if (!housekept)
                fileRetryAt = Clock::now() + FileRetry;
        }
        if (!unwritten.empty() && fileDue)
            writeUnwritten();
        {
            std::lock_guard<std::mutex> lock(shared->Lock);
            shared->Done = taken;
            shared->AllWritten = unwritten.empty();
            shared->Housekept = true;
            shared->FileRefuses = lastOutcome == woFailed;
            shared->RunningSessions = static_cast<int>(running.size());
            shared->Settled.notify_all();
            shared->DepotWake.notify_one();
        }
        if (!stopping)
            continue;
        std::unique_lock<std::mutex> lock(shared->Lock);
        const bool fileMayTake = lastOutcome != woFailed;
        const bool left =
            !shared->Queue.empty() || ((!unwritten.empty() || !housekept) && fileMayTake);
        if (!left || Clock::now() >= shared->Deadline) {
            // What the file did not take is spooled for the next program.
            shared->FileFinished = true;
            shared->DepotWake.notify_all();
            shared->Settled.notify_all();
            return;
        }
        if (shared->Queue.empty())
            shared->FileWake.wait_until(lock, std::min(shared->Deadline, fileRetryAt));
    }
}

void THistoryWriter::RunDepot(std::shared_ptr<TShared> shared) {
    // Connections of its own, made on this thread, used by nothing else.
    THistoryFile file(shared->Path, THistoryFile::faWrite);
    THistoryDepot depot(*shared->DepotAddress);

    // Records made before this depot was named go to it too, once.
    bool offered = false;
    const auto sendPending = [&]() {
        TOperatorText problem;
        if (file.Open(problem) != woWritten)
            return false;
        if (!offered)
            offered = file.OfferAllTo(DepotIdentity(*shared->DepotAddress));
        for (;;) {
            std::vector<THistoryRecord> records;
            std::vector<int64_t> rowIds;
            if (!file.Pending(DepotBatch, records, rowIds))
                return false;
            if (records.empty())
                return true;
            {
                std::lock_guard<std::mutex> lock(shared->Lock);
                if (shared->Terminating)
                    return false;
                shared->Depot = &depot;
            }
            const bool sent = depot.Send(records, problem);
            {
                std::lock_guard<std::mutex> lock(shared->Lock);
                shared->Depot = nullptr;
            }
            if (!sent) {
                if (!problem.Empty())
                    shared->Tell(Text(otDepotRefusesRecords, {problem, shared->Path.toStdString()}),
                                 true);
                return false;
            }
            // Sent but not marked: sent again later, and the depot's record
            // id keeps it once.
            file.MarkSent(rowIds);
            if (static_cast<int>(records.size()) < DepotBatch)
                return true;
        }
    };

    std::unique_lock<std::mutex> lock(shared->Lock);
    for (;;) {
        const auto hasWork = [&] {
            return shared->DepotWouldSend() || shared->Terminating ||
                   (shared->Stopping && shared->FileFinished);
        };
        if (!hasWork()) {
            Clock::time_point until = Clock::now() + 1h;
            if (shared->DepotDue)
                until = std::max(shared->DepotRetryAt, Clock::now() + 10ms);
            if (shared->Stopping)
                until = std::min(until, shared->Deadline);
            shared->DepotWake.wait_until(lock, until, hasWork);
        }
        const bool late = shared->Stopping && Clock::now() >= shared->Deadline;
        if (shared->Terminating || late ||
            (shared->Stopping && shared->FileFinished && !shared->DepotWouldSend())) {
            shared->DepotFinished = true;
            shared->Settled.notify_all();
            return;
        }
        if (!shared->DepotWouldSend())
            continue;
        shared->DepotDue = false;
        shared->DepotSending = true;
        lock.unlock();
        const bool sent = sendPending();
        lock.lock();
        shared->DepotSending = false;
        if (!sent) {
            shared->DepotDue = true;
            shared->DepotRetryAt = Clock::now() + DepotRetry;
        }
        shared->Settled.notify_all();
    }
}
