#include "platform/SafeText.h"

#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::string_view StandIn = "\xEF\xBF\xBD"; // U+FFFD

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
        const size_t length = Utf8SequenceAt(outside, i, code);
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
        const size_t length = Utf8SequenceAt(text, i, code);
        if (length == 0 || Harmful(code))
            return false;
        i += length;
    }
    return true;
}
