#include "session/BenchOutcome.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr TSessionOutcome SeverityOrder[] = {
    soUnexpectedError, soTransferFailed, soCableLost,     soStopped,     soNoAnswer,
    soPortProblem,     soWrongRadio,     soFileProblem,   soSettingsProblem, soWrongPassword,
    soWithdrawn,       soBusy,           soUsageError,    soSuccess,
};
static_assert(std::size(SeverityOrder) == soUnexpectedError + 1, "every outcome has a rank");

} // namespace

int SeverityRank(TSessionOutcome outcome) {
    const auto* at = std::find(std::begin(SeverityOrder), std::end(SeverityOrder), outcome);
    return static_cast<int>(at - std::begin(SeverityOrder));
}

TSessionOutcome MostSeriousOutcome(const std::vector<TSessionOutcome>& outcomes) {
    TSessionOutcome worst = soSuccess;
    for (TSessionOutcome outcome : outcomes)
        if (SeverityRank(outcome) < SeverityRank(worst))
            worst = outcome;
    return worst;
}
