#pragma once
#include <string>

#include "session/SessionRecord.h"

// Keeps a record of each update and readout besides what the front end
// shows: the update log, the history. Never told the password. A recorder
// that fails must not fail the update; it copes on its own.
class TSessionRecorder {
  public:
    virtual ~TSessionRecorder() = default;
    // The record as it stands when the session begins: kind, port, firmware,
    // station, operator, start.
    virtual void Began(const TSessionRecord& record) = 0;
    // The radio was read: before the download (or by the readout), or after
    // it; the record holds the versions.
    virtual void RadioIdentified(const TSessionRecord& record, bool afterUpdate) = 0;
    // The radio is about to erase its flash: the record's FlashTouched is
    // set.
    virtual void FlashTouched(const TSessionRecord& /*record*/) {}
    // A step, a status line, or a box (tsBox) as the operator was shown it.
    virtual void Step(const TStepEvent& event) = 0;
    // The operator's Stop, or a termination request.
    virtual void Stopped() = 0;
    virtual void Ended(const TSessionRecord& record) = 0;
};
