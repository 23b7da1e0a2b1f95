#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Well-formed UTF-8, as Qt checks it: no stray continuation bytes, no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// The length of the well-formed sequence at `at` and its code point, or 0.
size_t Utf8SequenceAt(std::string_view text, size_t at, uint32_t& code);
