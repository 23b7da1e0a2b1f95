/*
 * Runs one TBenchRadio per chosen port and passes start and stop on to all of them. Whenever one
 * radio finishes, the bench looks at the whole set and announces the end only when none is left
 * unfinished.
 */
#include "multiradio/RadioBench.h"

#include <QJsonArray>

#include "history/ResultJson.h"
#include "session/BenchOutcome.h"

TRadioBench::TRadioBench(const std::vector<TPortChoice>& ports, const TBenchCommand& command,
                         QObject* parent)
    : QObject(parent), m_Command(command) {
    for (const TPortChoice& port : ports) {
        m_Radios.push_back(std::make_unique<TBenchRadio>(port, command));
        // The sender is asked too, so the last radio must already count as finished when it emits.
        connect(m_Radios.back().get(), &TBenchRadio::RadioFinished, this, [this] {
            if (AllFinished())
                emit AllRadiosFinished();
        });
    }
}

void TRadioBench::StartAll(const std::optional<std::string>& password) {
    for (const auto& radio : m_Radios)
        radio->Start(password);
}

void TRadioBench::StopAll() {
    for (const auto& radio : m_Radios)
        radio->Stop();
}

bool TRadioBench::Running() const {
    for (const auto& radio : m_Radios)
        if (radio->Running())
            return true;
    return false;
}

// True for a bench without radios, though AllRadiosFinished is then never emitted, since only a
// radio's signal leads to it.
bool TRadioBench::AllFinished() const {
    for (const auto& radio : m_Radios)
        if (!radio->Finished())
            return false;
    return true;
}

TSessionOutcome TRadioBench::CombinedOutcome() const {
    std::vector<TSessionOutcome> outcomes;
    // An unfinished radio counts as an unexpected error instead of being left out.
    for (const auto& radio : m_Radios)
        outcomes.push_back(radio->Finished() ? radio->Outcome() : soUnexpectedError);
    return MostSeriousOutcome(outcomes);
}

QJsonObject TRadioBench::CombinedResult() const {
    QJsonArray results;
    for (const auto& radio : m_Radios)
        results.append(radio->Result());
    const TSessionOutcome outcome = CombinedOutcome();
    return CombinedResultJson(m_Command.Command, outcome, results);
}
