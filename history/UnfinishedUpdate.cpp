/*
 * Searches the history sources for a radio's newest unfinished update and drops it when a success
 * is as new or newer. The newest of each kind is gathered over all sources before the two are
 * compared, so the order of the sources cannot decide whether an update is reported. One entry
 * point takes sources ready made; the other creates them, lends them to a callback around the
 * search, and then runs the first.
 */
#include "history/UnfinishedUpdate.h"

#include <QDateTime>
#include <chrono>

#include "history/HistorySource.h"
#include "history/HistoryTexts.h"

namespace {

// An absent record is never newer, and a present one beats an absent one. Equal start times give
// false, so on a tie the record found first stays.
bool Newer(const std::optional<THistoryRecord>& record, const std::optional<THistoryRecord>& than) {
    return record && (!than || record->Record.StartedAt > than->Record.StartedAt);
}

} // namespace

TUnfinishedUpdate FindUnfinishedUpdate(std::span<THistorySource* const> sources,
                                       const std::string& serialNumber) {
    TUnfinishedUpdate found;
    if (serialNumber.empty())
        return found;
    std::optional<THistoryRecord> unfinished;
    std::optional<THistoryRecord> success;
    TRadioFilter filter;
    filter.SerialNumber = serialNumber;
    for (THistorySource* source : sources) {
        if (!source)
            continue;
        TOperatorText problem;
        const bool read = source->Radios(
            filter,
            [&](const TRadioSummary& radio) {
                // The filter matches a part of a serial number too.
                if (radio.SerialNumber != serialNumber)
                    return true;
                if (Newer(radio.Unfinished, unfinished))
                    unfinished = radio.Unfinished;
                if (Newer(radio.LastSuccess, success))
                    success = radio.LastSuccess;
                return true;
            },
            problem);
        if (read)
            found.Answered = true;
        else if (found.Problem.Empty())
            found.Problem = problem;
    }
    // An update begun at 10:00 in the station's file and a success begun at 11:00 in the depot
    // give no update; with the times swapped the update is returned. Without a success, the
    // unfinished update stands.
    if (Newer(unfinished, success))
        found.Update = unfinished;
    return found;
}

TUnfinishedUpdate
AskHistoryForUnfinishedUpdate(const QString& historyFile, const QString& depotUri,
                              const std::string& serialNumber,
                              const std::function<bool(std::span<THistorySource* const>)>& asking) {
    std::unique_ptr<THistorySource> station = FileHistory(historyFile);
    std::unique_ptr<THistorySource> depot;
    if (!depotUri.isEmpty()) {
        TOperatorText problem;
        depot = DepotHistory(depotUri, problem);
    }
    std::vector<THistorySource*> sources;
    for (THistorySource* source : {station.get(), depot.get()})
        if (source)
            sources.push_back(source);
    TUnfinishedUpdate found;
    if (asking(sources))
        found = FindUnfinishedUpdate(sources, serialNumber);
    // Runs even when the first call refused. Whoever holds the raw pointers must drop them here,
    // because the sources are destroyed when this function returns.
    asking({});
    return found;
}

TOperatorText UnfinishedUpdateNotice(const THistoryRecord& update) {
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          update.Record.StartedAt.time_since_epoch())
                          .count();
    const std::string when =
        QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm").toStdString();
    return Text(otLastUpdateUnfinished, {update.Record.Station, when});
}
