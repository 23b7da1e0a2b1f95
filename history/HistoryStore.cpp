/*
 * Turns the calls a session makes as it runs into numbered revisions of one history record and
 * hands each to the writer's thread. Began picks the record's id, RadioIdentified, FlashTouched
 * and Step hand in-progress states under it, and Ended hands the final one and drops the id.
 * m_Handed remembers whether a state has gone out, which decides if a refused update is left out
 * altogether. Queries take another way, through a file connection of the store's own. The writer's
 * problems come back by a queued call or with the next record, and reach OnProblem through Tell.
 */
#include "history/HistoryStore.h"

#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QUuid>

#include "history/HistoryDepot.h"
#include "history/HistoryWriter.h"
#include "platform/TransferObserver.h"
#include "session/SlotHealth.h"

namespace {

// Random, so records of several stations can meet in one depot without sharing an id.
std::string NewRecordId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

QString HistoryFilePath() {
    // The generic location: the program's own would add the organisation and
    // application names a second time.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brantwick/" +
           HistoryFileName;
}

THistoryStore::THistoryStore(const QString& filePath, const QString& depotUri, TUse use,
                             const std::string& station)
    : m_FilePath(filePath), m_Use(use), m_Context(std::make_unique<QObject>()) {
    const std::string stationName = station.empty() ? StationName() : station;
    if (use == huRead) {
        // Housekeeping a reader may do for the programs that are gone: their
        // spools written, their unfinished records marked. Only a file that
        // exists and can be written; a reader makes nothing.
        if (QFileInfo(filePath).isFile() && QFileInfo(filePath).isWritable()) {
            // No depot is passed, so no server is contacted. Leaving this scope runs the writer's
            // own Finish, which may wait beyond the second given to Flush.
            THistoryWriter housekeeper(filePath, std::nullopt, stationName);
            housekeeper.Flush(std::chrono::seconds(1));
        }
        // m_Writer stays null for a reader; the methods that write, wait or deliver problems test
        // for it.
        return;
    }
    std::optional<TDepotAddress> depot;
    if (!depotUri.trimmed().isEmpty()) {
        TOperatorText problem;
        depot = ParseDepotUri(depotUri, problem);
        // A URI that cannot be used costs only the depot: the writer below still keeps the file.
        // OnProblem cannot be set before the constructor returns, so the problem waits for
        // DeliverProblems.
        if (!depot)
            m_UntoldProblem = problem;
    }
    m_DepotConfigured = depot.has_value();
    m_Writer = std::make_unique<THistoryWriter>(filePath, std::move(depot), stationName);
    // The signal is raised on a writer thread. Queuing on the context object moves the call to the
    // store's thread, and Qt drops calls still queued when that object is destroyed.
    QObject* context = m_Context.get();
    m_Writer->SetProblemSignal([this, context] {
        // Told on the store's own thread, when its loop runs next (or at
        // the next record it is handed, whichever comes first).
        QMetaObject::invokeMethod(
            context, [this] { DeliverProblems(); }, Qt::QueuedConnection);
    });
}

THistoryStore::~THistoryStore() {
    if (m_Writer) {
        // Returns at once if Finish already ran. Problems are delivered directly afterwards,
        // because a queued call would be dropped along with m_Context.
        m_Writer->Finish(HistoryFinishBound);
        DeliverProblems();
    }
}

void THistoryStore::Tell(const TOperatorText& problem) {
    m_Problem = problem;
    if (OnProblem)
        OnProblem(problem);
}

void THistoryStore::DeliverProblems() {
    // Emptied before it is told, so a handler that comes back here does not hear it twice.
    if (!m_UntoldProblem.Empty())
        Tell(std::exchange(m_UntoldProblem, {}));
    if (!m_Writer)
        return;
    for (const TOperatorText& problem : m_Writer->TakeProblems())
        Tell(problem);
}

THistoryFile& THistoryStore::Reader() {
    if (!m_Reader)
        m_Reader = std::make_unique<THistoryFile>(m_FilePath, THistoryFile::faRead);
    return *m_Reader;
}

bool THistoryStore::ForEach(const THistoryFilter& filter, const THistoryVisitor& visit,
                            TOperatorText* error) {
    TOperatorText problem;
    if (Reader().Read(filter, visit, problem))
        return true;
    if (error)
        *error = problem;
    return false;
}

bool THistoryStore::Read(const THistoryFilter& filter, std::vector<THistoryRecord>& records,
                         TOperatorText* error) {
    // After a failure the vector holds whatever was visited before it, not the caller's earlier
    // contents.
    records.clear();
    return ForEach(
        filter,
        [&](const THistoryRecord& record, const THistoryPosition&) {
            records.push_back(record);
            return true;
        },
        error);
}

bool THistoryStore::SlotUpdates(const std::string& station, std::vector<THistoryRecord>& records,
                                TOperatorText* error) {
    TOperatorText problem;
    if (Reader().SlotUpdates(station, SlotHealthLatest, records, problem))
        return true;
    if (error)
        *error = problem;
    return false;
}

bool THistoryStore::Count(const THistoryFilter& filter, int64_t& count, TOperatorText* error) {
    TOperatorText problem;
    if (Reader().Count(filter, count, problem))
        return true;
    if (error)
        *error = problem;
    return false;
}

bool THistoryStore::PendingCount(int& count) {
    TOperatorText problem;
    int64_t pending = 0;
    // On either failure the caller's count is left as it was.
    if (Reader().Open(problem) != woWritten || !Reader().PendingCount(pending))
        return false;
    count = static_cast<int>(pending);
    return true;
}

bool THistoryStore::Flush(std::chrono::milliseconds bound) {
    if (!m_Writer)
        return true;
    const bool written = m_Writer->Flush(bound);
    DeliverProblems();
    return written;
}

void THistoryStore::Finish(const std::function<void()>& poll) {
    if (!m_Writer)
        return;
    // Call it after the last session: the writer's threads end here, and a record handed later
    // would find none to write it.
    m_Writer->Finish(HistoryFinishBound, poll);
    DeliverProblems();
}

void THistoryStore::Terminate() {
    if (m_Writer)
        m_Writer->Terminate();
}

// Builds one revision of the current record. A readout that begins, reports one step and ends is
// handed as revisions 1, 2 and 3 under the same id, and the writer lets a higher revision replace
// a lower one it has not yet written.
void THistoryStore::Hand(const TSessionRecord& record, bool ended) {
    if (!m_Writer)
        return;
    THistoryRecord entry;
    entry.Record = record;
    entry.Record.Ended = ended;
    if (ended) {
        entry.Outcome = OutcomeName(record.Result.Outcome);
        entry.ExitCode = static_cast<int>(ExitCodeFor(record.Result.Outcome));
    } else {
        // This outcome also makes the writer count the session as running, which holds the depot
        // back until the end is handed.
        entry.Outcome = InProgressOutcome;
        // A record cut short says what the operator saw last.
        entry.Record.Result.Message = m_LastStep.empty() ? TOperatorText{} : Verbatim(m_LastStep);
    }
    entry.RecordId = m_RecordId;
    entry.Revision = ++m_Revision;
    entry.DepotPending = m_DepotConfigured;
    m_Writer->Hand(std::move(entry));
}

namespace {

// Steps of an update that run only once its password was taken.
bool PastThePassword(TTransferStep step) {
    // Relies on the order of TTransferStep: steps that come before the password is taken must stay
    // outside this range.
    return step >= tsExtracting && step <= tsFinished;
}

// Endings before the password was taken that are no radio's record.
bool NoRecord(TSessionOutcome outcome) {
    return outcome == soWithdrawn || outcome == soWrongPassword || outcome == soUsageError;
}

} // namespace

void THistoryStore::Began(const TSessionRecord& record) {
    DeliverProblems();
    m_RecordId = NewRecordId();
    m_Revision = 0;
    m_LastStep.clear();
    m_Current = record;
    // A readout is recorded from its start. An update is only remembered in m_Current until a
    // later call shows that it counts.
    m_Handed = record.Kind == skReadout;
    if (m_Handed)
        Hand(record, false);
}

void THistoryStore::RadioIdentified(const TSessionRecord& record, bool /*afterUpdate*/) {
    // A record cut short later still says which radio it was.
    m_Current = record;
    // From here Ended must complete the record whatever the outcome, or the writer would go on
    // counting the session as running.
    m_Handed = true;
    Hand(record, false);
}

void THistoryStore::FlashTouched(const TSessionRecord& record) {
    m_Current = record;
    m_Handed = true;
    Hand(record, false);
}

void THistoryStore::Step(const TStepEvent& event) {
    // Kept even when nothing is handed below, so the next in-progress state can carry it as its
    // message.
    m_LastStep = StepText(event);
    if (m_RecordId.empty())
        return;
    // For an update not yet handed, tsExtracting passes and sends the state kept by Began as
    // revision 1; after that every step is handed, whatever its place in the range.
    if (!m_Handed && !PastThePassword(event.Step))
        return;
    m_Handed = true;
    Hand(m_Current, false);
}

void THistoryStore::Stopped() {}

void THistoryStore::Ended(const TSessionRecord& record) {
    // An end without a beginning still gets a record of its own, as revision 1.
    if (m_RecordId.empty()) {
        m_RecordId = NewRecordId();
        m_Revision = 0;
    }
    // A wrong password leaves no record if nothing was handed, but completes one that was.
    if (m_Handed || !NoRecord(record.Result.Outcome))
        Hand(record, true);
    // With the id empty, Step hands nothing until the next Began.
    m_RecordId.clear();
    m_Handed = false;
    DeliverProblems();
}
