#pragma once
#include <optional>
#include <string>
#include <string_view>

// A serial number as a technician types it: with or without its dashes (or
// colons, spaces), in any case. The radio's own form is 16 hex digits in
// dashed pairs, "0A-00-FF-10-01-02-03-31".
//
// The digits and letters typed, separators dropped, upper case: what a part
// of a serial number is matched by.
std::string SerialSearchText(std::string_view typed);
// The radio's own form of a whole serial number typed, or nothing.
std::optional<std::string> WholeSerialNumber(std::string_view typed);
