#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PortDirectory.h"

// Whether `text` can name a port for --port: "COM7", "com7" (COM1-COM64) or
// an absolute device path.
bool IsPortArgument(const std::string& text);

// The port --port names, under the name as given: a COM number through the
// port map and the settings' bindings, a path taken as written. Nothing for
// text that names no port.
std::optional<TPortChoice> ChoosePort(const std::string& text, const TPortDirectory& ports);

// The first two of `ports` that lead to one device, by their places.
std::optional<std::pair<size_t, size_t>> RepeatedPort(const std::vector<TPortChoice>& ports);
