#pragma once
#include <string>

#include "texts/OperatorTexts.h"

// One port from the front end down to the device it opens: the port as the
// technician named it ("COM7", "/dev/serial/by-id/usb-...") and the device it
// resolved to ("/dev/ttyUSB0"). The session, the port component, the trace,
// the log and the history all take it as it is.
struct TPortChoice {
    std::string Name;
    std::string Device;
    // Why the settings leave the port without a device; Device is empty then.
    TOperatorText Problem;
};
