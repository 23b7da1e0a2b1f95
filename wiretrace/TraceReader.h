#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Reads back what TWireTrace wrote, for a radio that replays a session.
// Standard library only, so the tools can link it without the rest.

// One line of the trace: '>' host to radio, '<' radio to host, '*' a note.
struct TTraceLine {
    int Number = 0; // in the file, 1-based
    std::string Process;
    std::string Port;
    char Direction = 0;
    std::vector<uint8_t> Bytes; // '>' and '<'
    std::string Note;           // '*'
};

// False for the header, blank lines and anything not a trace line.
bool ParseTraceLine(const std::string& text, TTraceLine& line);

// One host write and all the radio sent back before the next one.
struct TReplayStep {
    int Line = 0; // of the host write in the trace
    std::vector<uint8_t> Host;
    std::vector<uint8_t> Reply;
    int32_t HostBaud = 19200;  // the line's rate as the host wrote
    int32_t ReplyBaud = 19200; // and as the reply came back
};

struct TReplayScript {
    std::string Process; // whose lines these are
    std::string Port;
    std::vector<TReplayStep> Steps;
    int SkippedLines = 0; // of other processes or ports, or unreadable
};

// The session of the first process and port that wrote to the radio; a file
// several processes shared (a bench) holds other sessions, left out. Rates
// follow the "open ... at N bit/s" and "rate N bit/s" notes. What the radio
// sent before the host's first write is not replayed.
TReplayScript ReadReplayScript(std::istream& in);
