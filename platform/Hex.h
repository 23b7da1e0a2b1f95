#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Hex digits as each output has always shown them: digests in lower case;
// S-records, versions, the wire trace and failure addresses in upper case.
enum THexCase { hcUpper, hcLower };

// The two digits of `byte`.
std::string HexByte(uint8_t byte, THexCase letters = hcUpper);
// The digits of every byte in order, `separator` between two bytes.
std::string HexBytes(std::span<const uint8_t> bytes, THexCase letters = hcUpper,
                     std::string_view separator = {});
// `digits` digits of `value`, most significant first, with leading zeros.
std::string HexNumber(uint32_t value, int digits, THexCase letters = hcUpper);
// The value of one digit of either case, or -1. Inline: S-record parsing calls
// it for every digit of a multi-megabyte image.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
