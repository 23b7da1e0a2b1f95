#pragma once
#include "platform/PortDirectory.h"
#include "qt/Settings.h"

// `ports`: every port COM1-COM64, its device, what udev knows of it, and
// whether it can be opened now; nothing is probed while the settings file
// cannot be relied on.
int RunPorts(const TSettings& settings, const TPortDirectory& directory, bool json);
