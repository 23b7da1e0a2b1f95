/*
 * Expands numbered placeholders in one left-to-right pass, so text taken from an argument is never
 * scanned for further placeholders.
 */
#include "texts/TextFormat.h"

std::string FormatText(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A percent sign that ends the pattern has no character after it, so it is kept as text.
        if (c != '%' || i + 1 == pattern.size()) {
            text += c;
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '%') {
            text += '%';
            ++i;
        } else if (next >= '1' && next <= '9') {
            const size_t index = static_cast<size_t>(next - '1');
            if (index < arguments.size())
                text += arguments[index];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}
