#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// One entry of an update log as a reader takes it apart: the header's time
// and kind, the "key: value" lines in order, the step lines, whether the end
// line came.
struct TLogEntry {
    std::string Time;
    std::string Kind;
    std::vector<std::pair<std::string, std::string>> Fields;
    std::vector<std::string> Steps; // the text after "step +s.mmm s: "
    int Stops = 0;
    bool Complete = false;

    // The first value of `key`, or "(none)".
    std::string Field(const std::string& key) const {
        for (const auto& [name, value] : Fields)
            if (name == key)
                return value;
        return "(none)";
    }
};

inline std::vector<TLogEntry> ParseLogEntries(const std::string& text) {
    std::vector<TLogEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "=== end") {
            if (!entries.empty())
                entries.back().Complete = true;
        } else if (line.rfind("=== ", 0) == 0) {
            TLogEntry entry;
            std::istringstream header(line.substr(4));
            header >> entry.Time >> entry.Kind;
            entries.push_back(entry);
        } else if (entries.empty()) {
            continue;
        } else if (line.rfind("step +", 0) == 0) {
            const size_t colon = line.find(" s: ");
            entries.back().Steps.push_back(colon == std::string::npos ? "(malformed) " + line
                                                                      : line.substr(colon + 4));
        } else if (line.rfind("stop +", 0) == 0) {
            ++entries.back().Stops;
        } else if (const size_t colon = line.find(": "); colon != std::string::npos) {
            entries.back().Fields.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        } else {
            entries.back().Fields.emplace_back("(malformed)", line);
        }
    }
    return entries;
}

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
