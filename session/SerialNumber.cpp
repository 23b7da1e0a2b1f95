/*
 * Strips a typed serial number down to bare upper-case characters, then rebuilds the dashed form
 * only if exactly 16 hex digits are left.
 */
#include "session/SerialNumber.h"

#include <cctype>

std::string SerialSearchText(std::string_view typed) {
    std::string text;
    for (const char c : typed)
        if (c != '-' && c != ':' && !std::isspace(static_cast<unsigned char>(c)))
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> WholeSerialNumber(std::string_view typed) {
    const std::string digits = SerialSearchText(typed);
    if (digits.size() != 16)
        return std::nullopt;
    std::string serial;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])))
            return std::nullopt;
        // Puts a dash before digits 2, 4 and so on to 14, so none leads or trails.
        if (i > 0 && i % 2 == 0)
            serial += '-';
        serial += digits[i];
    }
    return serial;
}
