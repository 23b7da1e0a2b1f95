#pragma once
#include <optional>
#include <string>

#include "session/SessionRecorder.h"

// How the session's last update or readout ended, as the session itself
// recorded it: its outcome, and the text the technician was shown about it.
class TSessionEnd final : public TSessionRecorder {
  public:
    void Began(const TSessionRecord&) override { Last.reset(); }
    void RadioIdentified(const TSessionRecord&, bool) override {}
    void Step(const TStepEvent&) override {}
    void Stopped() override {}
    void Ended(const TSessionRecord& record) override { Last = record.Result; }

    // Empty while none has ended since the last one began.
    std::optional<TSessionResult> Last;
};
