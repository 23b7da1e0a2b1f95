#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/TransferObserver.h"

// Keeps every status line and progress report, for the tests to compare.
class TRecordingObserver final : public TTransferObserver {
  public:
    void ShowStep(const TStepEvent& event) override {
        Statuses.push_back(StepText(event));
        Steps.push_back(event.Step);
    }
    void SetProgressRange(int32_t minimum, int32_t maximum) override {
        Ranges.emplace_back(minimum, maximum);
        Positions.clear();
    }
    void SetProgressPosition(int32_t position) override { Positions.push_back(position); }

    std::string LastStatus() const { return Statuses.empty() ? "" : Statuses.back(); }

    std::vector<std::string> Statuses;
    std::vector<TTransferStep> Steps; // one per status
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    std::vector<int32_t> Positions; // since the last range
};
