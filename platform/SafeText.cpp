#include "platform/SafeText.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::string_view StandIn = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed sequence at `at` and its code point, or 0.
size_t SequenceAt(std::string_view text, size_t at, uint32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(at);
    size_t extra = 0;
    if (c < 0x80) {
        code = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (at + extra >= text.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return extra + 1;
}

bool Harmful(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string ShownSafe(std::string_view outside) {
    std::string shown;
    shown.reserve(outside.size());
    for (size_t i = 0; i < outside.size();) {
        uint32_t code = 0;
        const size_t length = SequenceAt(outside, i, code);
        if (length == 0 || Harmful(code)) {
            shown += StandIn;
            i += length == 0 ? 1 : length;
            continue;
        }
        shown.append(outside.substr(i, length));
        i += length;
    }
    return shown;
}

bool IsShownSafe(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = SequenceAt(text, i, code);
        if (length == 0 || Harmful(code))
            return false;
        i += length;
    }
    return true;
}
