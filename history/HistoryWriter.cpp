#include "history/HistoryWriter.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "history/HistoryFile.h"
#include "history/HistorySpool.h"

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
// Records sent to the depot in one transaction.
constexpr int DepotBatch = 500;

} // namespace

struct THistoryWriter::TShared {
    QString Path;
    std::optional<TDepotAddress> DepotAddress;
    std::string Station;

    std::mutex Lock;
    std::condition_variable Wake;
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
    // Nothing the depot could take right now is waiting to be sent.
    bool DepotSettled = true;
    bool DepotDue = false;
    bool Stopping = false;
    bool Terminating = false;
    bool Finished = false;
    Clock::time_point Deadline{};
    std::vector<TOperatorText> Problems;
    bool FileProblemTold = false;
    bool DepotProblemTold = false;
    std::function<void()> ProblemSignal;
    // The thread's depot while it has one, for Terminate.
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
};

THistoryWriter::THistoryWriter(QString path, std::optional<TDepotAddress> depot,
                               std::string station)
    : m_Shared(std::make_shared<TShared>()) {
    m_Shared->Path = std::move(path);
    m_Shared->DepotAddress = std::move(depot);
    m_Shared->Station = std::move(station);
    // Records an earlier program left waiting go at the start.
    m_Shared->DepotDue = m_Shared->DepotAddress.has_value();
    m_Thread = std::thread(&THistoryWriter::Run, m_Shared);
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
    m_Shared->Wake.notify_one();
}

bool THistoryWriter::Flush(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_Shared->Lock);
    const uint64_t target = m_Shared->Handed;
    m_Shared->Settled.wait_for(lock, bound, [&] {
        return m_Shared->Finished ||
               (m_Shared->Housekept && m_Shared->Done >= target && m_Shared->DepotSettled &&
                (m_Shared->AllWritten || m_Shared->FileRefuses));
    });
    return m_Shared->Done >= target && m_Shared->AllWritten;
}

void THistoryWriter::Terminate() {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    m_Shared->Terminating = true;
    if (m_Shared->Depot)
        m_Shared->Depot->Cancel();
    m_Shared->Wake.notify_one();
}

void THistoryWriter::Finish(std::chrono::milliseconds bound) {
    if (!m_Thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_Shared->Lock);
    m_Shared->Stopping = true;
    // A program asked to end by a signal ends within a second.
    m_Shared->Deadline =
        Clock::now() + (m_Shared->Terminating ? std::min(bound, HistoryTerminateBound) : bound);
    m_Shared->Wake.notify_one();
    if (!m_Shared->Settled.wait_until(lock, m_Shared->Deadline,
                                      [&] { return m_Shared->Finished; })) {
        // The depot is all that can hold it this long.
        m_Shared->Terminating = true;
        if (m_Shared->Depot)
            m_Shared->Depot->Cancel();
        m_Shared->Wake.notify_one();
        m_Shared->Settled.wait_for(lock, 300ms, [&] { return m_Shared->Finished; });
    }
    const bool finished = m_Shared->Finished;
    m_Shared->ProblemSignal = nullptr;
    lock.unlock();
    if (finished)
        m_Thread.join();
    else
        m_Thread.detach(); // inside a connect that ends within its own timeout
}

std::vector<TOperatorText> THistoryWriter::TakeProblems() {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    return std::exchange(m_Shared->Problems, {});
}

void THistoryWriter::SetProblemSignal(std::function<void()> signal) {
    std::lock_guard<std::mutex> lock(m_Shared->Lock);
    m_Shared->ProblemSignal = std::move(signal);
}

void THistoryWriter::Run(std::shared_ptr<TShared> shared) {
    THistoryFile file(shared->Path, THistoryFile::faWrite);
    THistorySpool spool(shared->Path);
    spool.Reserve();
    std::unique_ptr<THistoryDepot> depot;
    if (shared->DepotAddress)
        depot = std::make_unique<THistoryDepot>(*shared->DepotAddress);

    // The newest state of each record not yet in the file, and the newest
    // revision of each already in the spool.
    std::map<std::string, THistoryRecord> unwritten;
    std::map<std::string, int64_t> spooled;
    // Records of this process's sessions still running: no depot meanwhile.
    std::set<std::string> running;
    bool housekept = false;
    Clock::time_point fileRetryAt{};
    std::optional<Clock::time_point> busySince;
    // The file's last answer: only a busy or full one is worth waiting for.
    TWriteOutcome lastOutcome = woWritten;
    Clock::time_point depotRetryAt{};
    uint64_t taken = 0;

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
                if (outcome != woBusy)
                    shared->Tell(problem, false);
                return false;
            }
        }
        file.MarkCutShort(shared->Station);
        return true;
    };

    const auto writeUnwritten = [&]() {
        std::vector<THistoryRecord> records;
        for (const auto& [id, record] : unwritten)
            records.push_back(record);
        TOperatorText problem;
        const TWriteOutcome outcome = file.Write(records, problem);
        lastOutcome = outcome;
        if (outcome == woWritten) {
            busySince.reset();
            unwritten.clear();
            spooled.clear();
            spool.Clear();
            return true;
        }
        std::vector<THistoryRecord> fresh;
        for (const THistoryRecord& record : records) {
            const auto found = spooled.find(record.RecordId);
            if (found == spooled.end() || found->second < record.Revision)
                fresh.push_back(record);
        }
        TOperatorText spoolProblem;
        if (!fresh.empty() && spool.Append(fresh, spoolProblem))
            for (const THistoryRecord& record : fresh)
                spooled[record.RecordId] = record.Revision;
        // Several programs writing at once keep one another waiting a
        // moment: only a wait that lasts is news.
        if (outcome != woBusy || !busySince)
            busySince = Clock::now();
        if (outcome != woBusy || Clock::now() - *busySince >= BusyWorthTelling)
            shared->Tell(problem, false);
        fileRetryAt = Clock::now() + (outcome == woBusy ? FileRetry : FailedFileRetry);
        return false;
    };

    const auto sendPending = [&]() {
        TOperatorText problem;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(shared->Lock);
                if (shared->Terminating)
                    return false;
                shared->Depot = depot.get();
            }
            std::vector<THistoryRecord> records;
            std::vector<int64_t> rowIds;
            bool sent = file.Pending(DepotBatch, records, rowIds);
            if (sent && !records.empty())
                sent = depot->Send(records, problem) && file.MarkSent(rowIds);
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
            if (static_cast<int>(records.size()) < DepotBatch)
                return true;
        }
    };

    for (;;) {
        std::deque<THistoryRecord> batch;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(shared->Lock);
            const auto hasWork = [&] {
                const Clock::time_point now = Clock::now();
                return !shared->Queue.empty() || shared->Stopping ||
                       ((!unwritten.empty() || !housekept) && now >= fileRetryAt) ||
                       (depot && shared->DepotDue && !shared->Terminating && running.empty() &&
                        now >= depotRetryAt);
            };
            if (!hasWork()) {
                Clock::time_point until = Clock::now() + 1h;
                if (!unwritten.empty() || !housekept)
                    until = std::min(until, fileRetryAt);
                if (depot && shared->DepotDue && running.empty())
                    until = std::min(until, depotRetryAt);
                shared->Wake.wait_until(lock, until, hasWork);
            }
            batch.swap(shared->Queue);
            taken = shared->Handed;
            stopping = shared->Stopping;
        }
        const bool handed = !batch.empty();
        for (THistoryRecord& record : batch) {
            if (record.Outcome == InProgressOutcome)
                running.insert(record.RecordId);
            else if (running.erase(record.RecordId) > 0 && depot) {
                std::lock_guard<std::mutex> lock(shared->Lock);
                shared->DepotDue = true;
                depotRetryAt = {};
            }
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
        const bool allWritten = unwritten.empty();

        bool depotDue = false;
        {
            std::lock_guard<std::mutex> lock(shared->Lock);
            depotDue = depot && shared->DepotDue && !shared->Terminating;
        }
        const auto depotWouldSend = [&] {
            return depotDue && running.empty() && housekept && allWritten &&
                   Clock::now() >= depotRetryAt;
        };
        if (depotWouldSend()) {
            const bool sent = sendPending();
            std::lock_guard<std::mutex> lock(shared->Lock);
            if (sent)
                shared->DepotDue = depotDue = false;
            else
                depotRetryAt = Clock::now() + DepotRetry;
        }
        {
            std::lock_guard<std::mutex> lock(shared->Lock);
            shared->Done = taken;
            shared->AllWritten = allWritten;
            shared->Housekept = true;
            shared->FileRefuses = lastOutcome == woFailed;
            shared->DepotSettled = !depotWouldSend();
            shared->Settled.notify_all();
        }

        if (stopping) {
            std::unique_lock<std::mutex> lock(shared->Lock);
            const bool late = Clock::now() >= shared->Deadline;
            const bool fileMayTake = lastOutcome != woFailed;
            const bool left = !shared->Queue.empty() ||
                              ((!unwritten.empty() || !housekept) && fileMayTake) ||
                              (depotWouldSend() && !shared->Terminating);
            if (!left || late) {
                shared->Finished = true;
                shared->Settled.notify_all();
                return; // what the file did not take is spooled for the next program
            }
            if (shared->Queue.empty())
                shared->Wake.wait_until(lock, std::min(shared->Deadline, fileRetryAt));
        }
    }
}
