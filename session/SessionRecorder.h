#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "session/VersionText.h"

struct TSessionResult;

enum TSessionKind : int32_t { skUpdate, skReadout };

// What an entry of a record starts with: which command, on which port, with
// which firmware set.
struct TSessionBeginning {
    TSessionKind Kind = skUpdate;
    int ComNumber = 0;
    std::string Device;
    bool BootUpdate = false;
    TFirmwareIdentity Firmware;
};

// Keeps a record of each update and readout besides what the front end
// shows: the update log. Never told the password. A recorder that fails must
// not fail the update; it copes on its own.
class TSessionRecorder {
  public:
    virtual ~TSessionRecorder() = default;
    virtual void Began(const TSessionBeginning& beginning) = 0;
    // The radio's versions and serial number, as far as they were read.
    virtual void RadioIdentified(const std::vector<TVersionLine>& versions) = 0;
    // A status line or a box, as the operator was shown it.
    virtual void Step(const std::string& text) = 0;
    // The operator's Stop, or a termination request.
    virtual void Stopped() = 0;
    virtual void Ended(const TSessionResult& result) = 0;
};
