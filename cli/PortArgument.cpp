#include "cli/PortArgument.h"

#include <algorithm>
#include <cctype>

#include "session/UpdateSession.h"

std::optional<TPortArgument> ParsePortArgument(const std::string& text) {
    if (text.starts_with('/'))
        return TPortArgument{0, text};
    if (text.size() < 4 || text.size() > 5)
        return std::nullopt;
    const std::string prefix = text.substr(0, 3);
    if (!std::equal(prefix.begin(), prefix.end(), "COM", [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
        return std::nullopt;
    const std::string digits = text.substr(3);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
        digits[0] == '0')
        return std::nullopt;
    const int number = std::stoi(digits);
    if (number < 1 || number > PortCount)
        return std::nullopt;
    return TPortArgument{number, {}};
}
