/*
 * Turns bytes and numbers into hex text by looking up four bits at a time in a digit table of the
 * chosen case.
 */
#include "platform/Hex.h"

namespace {

const char* Digits(THexCase letters) {
    return letters == hcLower ? "0123456789abcdef" : "0123456789ABCDEF";
}

} // namespace

std::string HexByte(uint8_t byte, THexCase letters) {
    const char* digits = Digits(letters);
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::string HexBytes(std::span<const uint8_t> bytes, THexCase letters, std::string_view separator) {
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += HexByte(bytes[i], letters);
    }
    return text;
}

std::string HexNumber(uint32_t value, int digits, THexCase letters) {
    const char* table = Digits(letters);
    std::string text(static_cast<size_t>(digits > 0 ? digits : 0), '0');
    // Fills from the right: 0x1A2B with 6 digits gives "001A2B", with 2 only "2B". After eight
    // digits the value is used up, and further places keep their '0'.
    for (int i = digits - 1; i >= 0 && i >= digits - 8; --i) {
        text[static_cast<size_t>(i)] = table[value & 0x0F];
        value >>= 4;
    }
    return text;
}

