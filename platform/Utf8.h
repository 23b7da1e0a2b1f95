#pragma once
#include <string_view>

// Well-formed UTF-8, as Qt checks it: no stray continuation bytes, no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text);
