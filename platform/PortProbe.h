#pragma once
#include <string>

#include "platform/DeviceLock.h"
#include "texts/OperatorTexts.h"

// Whether a device can serve as a port right now, and if not, why.
enum TDeviceState : int {
    dsAvailable,
    dsMissing,
    dsInUse,        // some program, this one included, holds it
    dsNoPermission, // the system refuses this user
    dsNotTerminal,  // opens, but is no serial line: /dev/null, a file, a FIFO
    dsFailed,       // any other refusal of the system
};

struct TPortProbe {
    TDeviceState State = dsMissing;
    // For the operator, without the device's name; empty when available.
    TOperatorText Reason;
};

// Opens the device exclusively without configuring it and closes it again at
// once. Only a terminal counts as available. The port component takes the
// same locks (the node's flock and the lock by device number in
// `lockDirectory`), so a port held by this program, under any name, is in
// use too.
TPortProbe ProbePort(const std::string& path,
                     const std::string& lockDirectory = DeviceLockDirectory());
bool ProbeDevice(const std::string& path);

// The one mapping of a system error (an errno value) met on the device at
// `path` to a state and the operator's words, which keep the system's own
// message.
TDeviceState DeviceErrorState(int error);
TOperatorText DeviceErrorText(int error, const std::string& path);
