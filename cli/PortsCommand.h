#pragma once
#include <cstdio>

#include "history/HistoryStore.h"
#include "platform/PortDescription.h"
#include "platform/PortDirectory.h"
#include "platform/SettingsStore.h"

struct TPortsRequest {
    bool Json = false;
    // Only the ports whose device exists.
    bool PresentOnly = false;
};

// `ports`: every port COM1-COM64, its device, what the device database
// (`watch`) knows of it, its slot, and whether it can be opened now, with
// the warning of a slot whose updates fail more than the station's others
// (read from `history`, where there is one); nothing is probed while the
// settings file cannot be relied on. The list goes to `out`.
int RunPorts(const TSettingsStore& settings, const TPortDirectory& directory,
             const TPortWatch& watch, THistoryStore* history, const TPortsRequest& request,
             std::FILE* out = stdout);
