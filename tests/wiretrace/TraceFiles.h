#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A scratch directory for one test, removed with everything in it.
class TTraceDir {
  public:
    TTraceDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/wiretrace-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TTraceDir() {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    TTraceDir(const TTraceDir&) = delete;
    TTraceDir& operator=(const TTraceDir&) = delete;

    std::string Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

  private:
    std::string m_Path;
};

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

// The trace's lines without timestamps ("> 02 41", "* rate 115200 bit/s"),
// header lines left out.
inline std::vector<std::string> Entries(const std::string& path) {
    std::vector<std::string> entries;
    for (const std::string& line : ReadLines(path))
        if (!line.empty() && line[0] != '#')
            entries.push_back(line.substr(line.find(' ') + 1));
    return entries;
}
