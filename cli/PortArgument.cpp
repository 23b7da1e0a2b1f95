/*
 * Turns the text of a port argument into a port: text that starts with a slash is the device path
 * itself, and a COM name goes through the port directory. IsPortArgument and ChoosePort share
 * ComNumberOf, so both accept the same text. RepeatedPort compares chosen ports by resolved device
 * path, whatever name each was given.
 */
#include "cli/PortArgument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "session/UpdateSession.h"

namespace {

// 1-64 for "COMn" in any case; 0 for anything else.
int ComNumberOf(const std::string& text) {
    // Leaves one or two digits after the prefix, which also keeps stoi within range.
    if (text.size() < 4 || text.size() > 5)
        return 0;
    const std::string prefix = text.substr(0, 3);
    if (!std::equal(prefix.begin(), prefix.end(), "COM", [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
        return 0;
    const std::string digits = text.substr(3);
    // A leading zero is refused, so "COM0" and "COM07" both give 0.
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
        digits[0] == '0')
        return 0;
    const int number = std::stoi(digits);
    return number <= PortCount ? number : 0;
}

} // namespace

bool IsPortArgument(const std::string& text) {
    return text.starts_with('/') || ComNumberOf(text) != 0;
}

std::optional<TPortChoice> ChoosePort(const std::string& text, const TPortDirectory& ports) {
    if (text.starts_with('/'))
        return TPortChoice{text, text, {}};
    const int number = ComNumberOf(text);
    if (number == 0)
        return std::nullopt;
    TPortChoice port = ports.ComPort(number);
    // The name stays as typed: "com7" is not changed to "COM7".
    port.Name = text;
    return port;
}

std::optional<std::pair<size_t, size_t>> RepeatedPort(const std::vector<TPortChoice>& ports) {
    // As the file system resolves them, so that COM1 and the device it is
    // bound to, or a link to it, are one port.
    const auto resolved = [](const TPortChoice& port) {
        std::error_code error;
        const std::filesystem::path device = std::filesystem::weakly_canonical(port.Device, error);
        // A path that cannot be resolved is compared as written.
        return error ? port.Device : device.string();
    };
    for (size_t i = 0; i < ports.size(); ++i)
        for (size_t j = i + 1; j < ports.size(); ++j)
            if (resolved(ports[i]) == resolved(ports[j]))
                return std::pair{i, j};
    return std::nullopt;
}
