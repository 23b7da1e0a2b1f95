#pragma once
#include <string>

// True when the device exists and could be opened exclusively just now. The
// device is not configured and is closed again at once. A device that this
// program or another holds (the port component takes the same lock) is not
// available.
bool ProbeDevice(const std::string& path);
