#include "wiretrace/TraceReader.h"

#include <cstdlib>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The next field up to a space; false when there is none.
bool NextField(const std::string& text, size_t& at, std::string& field) {
    if (at >= text.size())
        return false;
    const size_t space = text.find(' ', at);
    if (space == std::string::npos)
        return false;
    field = text.substr(at, space - at);
    at = space + 1;
    return !field.empty();
}

// "... at 19200 bit/s" or "rate 115200 bit/s": the number before " bit/s".
int32_t RateOf(const std::string& note) {
    const size_t unit = note.find(" bit/s");
    if (unit == std::string::npos)
        return 0;
    size_t start = unit;
    while (start > 0 && note[start - 1] >= '0' && note[start - 1] <= '9')
        --start;
    if (start == unit || unit - start > 9)
        return 0;
    return static_cast<int32_t>(std::strtol(note.substr(start, unit - start).c_str(), nullptr, 10));
}

} // namespace

bool ParseTraceLine(const std::string& text, TTraceLine& line) {
    if (text.empty() || text[0] == '#')
        return false;
    size_t at = 0;
    std::string time;
    if (!NextField(text, at, time) || time.back() != 'Z' || !NextField(text, at, line.Process) ||
        !NextField(text, at, line.Port))
        return false;
    if (at >= text.size())
        return false;
    line.Direction = text[at];
    line.Bytes.clear();
    line.Note.clear();
    const std::string rest = at + 2 <= text.size() ? text.substr(at + 2) : std::string();
    if (at + 1 < text.size() && text[at + 1] != ' ')
        return false;
    if (line.Direction == '*') {
        line.Note = rest;
        return true;
    }
    if (line.Direction != '>' && line.Direction != '<')
        return false;
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        const int high = HexDigit(rest[i]);
        const int low = i + 1 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        if (high < 0 || low < 0)
            return false;
        line.Bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    return !line.Bytes.empty();
}

TReplayScript ReadReplayScript(std::istream& in) {
    TReplayScript script;
    int32_t baud = 19200;
    int number = 0;
    bool chosen = false;
    std::vector<TTraceLine> pending; // notes and radio bytes before the host's first write
    for (std::string text; std::getline(in, text);) {
        ++number;
        TTraceLine line;
        if (!ParseTraceLine(text, line)) {
            if (!text.empty() && text[0] != '#')
                ++script.SkippedLines;
            continue;
        }
        line.Number = number;
        if (!chosen) {
            // Notes before the first write still set the rate of that process.
            if (line.Direction == '*') {
                pending.push_back(line);
                continue;
            }
            if (line.Direction == '<')
                continue;
            chosen = true;
            script.Process = line.Process;
            script.Port = line.Port;
            for (const TTraceLine& note : pending)
                if (note.Process == script.Process && note.Port == script.Port &&
                    RateOf(note.Note) > 0)
                    baud = RateOf(note.Note);
        }
        if (line.Process != script.Process || line.Port != script.Port) {
            ++script.SkippedLines;
            continue;
        }
        if (line.Direction == '*') {
            if (const int32_t rate = RateOf(line.Note); rate > 0)
                baud = rate;
        } else if (line.Direction == '>') {
            TReplayStep step;
            step.Line = number;
            step.Host = std::move(line.Bytes);
            step.HostBaud = baud;
            step.ReplyBaud = baud;
            script.Steps.push_back(std::move(step));
        } else {
            TReplayStep& step = script.Steps.back();
            if (step.Reply.empty())
                step.ReplyBaud = baud;
            step.Reply.insert(step.Reply.end(), line.Bytes.begin(), line.Bytes.end());
        }
    }
    return script;
}
