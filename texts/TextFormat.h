#pragma once
#include <string>
#include <string_view>
#include <vector>

// Fills %1 to %9 in `pattern` with `arguments` in any order, so that a
// translation may move them; "%%" is one percent sign. A place without an
// argument stays empty.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& arguments);
