#pragma once
#include <vector>

#include "platform/PortDirectory.h"
#include "qt/Settings.h"

// `doctor`: every check of the host on each of `ports` (when none are given,
// every COM port whose device is present), a verdict and its fix.
int RunDoctor(const TSettings& settings, const TPortDirectory& directory,
              const std::vector<TPortChoice>& ports, bool json);
