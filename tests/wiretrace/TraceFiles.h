#pragma once
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::istringstream in(ReadText(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A wall clock the test moves by hand, starting at 2026-12-16T07:01:02.123456Z.
struct TManualClock {
    std::chrono::system_clock::time_point now{
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{7} +
        std::chrono::minutes{1} + std::chrono::seconds{2} + std::chrono::microseconds{123456}};
    auto Source() {
        return [this] { return now; };
    }
};

// One line of a trace taken apart at its first three spaces.
struct TTraceLine {
    std::string Time;
    std::string Process;
    std::string Port;
    std::string Entry; // "> 02 41", "* rate 115200 bit/s"
};

inline TTraceLine SplitTraceLine(const std::string& line) {
    TTraceLine parts;
    std::string* fields[] = {&parts.Time, &parts.Process, &parts.Port};
    size_t start = 0;
    for (std::string* field : fields) {
        const size_t space = line.find(' ', start);
        if (space == std::string::npos)
            return {};
        *field = line.substr(start, space - start);
        start = space + 1;
    }
    parts.Entry = line.substr(start);
    return parts;
}

// The trace's lines without time, process and port, header lines left out.
inline std::vector<std::string> Entries(const std::string& path) {
    std::vector<std::string> entries;
    for (const std::string& line : ReadLines(path))
        if (!line.empty() && line[0] != '#')
            entries.push_back(SplitTraceLine(line).Entry);
    return entries;
}
