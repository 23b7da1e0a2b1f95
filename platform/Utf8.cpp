/*
 * Decodes UTF-8 one sequence at a time. The whole-text check steps forward by the length the
 * decoder returns and stops at the first 0; an empty text passes.
 */
#include "platform/Utf8.h"

#include <cstdint>

// The length of the well-formed sequence at `at` and its code point, or 0.
size_t Utf8SequenceAt(std::string_view text, size_t at, uint32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // Read before the length check below, so `at` must lie inside the text.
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
    // E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC.
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // C0 and C1 were refused as lead bytes, so two-byte sequences cannot be overlong here.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return extra + 1;
}

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = Utf8SequenceAt(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
