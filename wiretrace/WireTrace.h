#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// A bounded file of what crossed the wire, for support: one line per run of
// bytes in one direction, with a timestamp, in hex.
//
//   # Brantwick wire trace, times in UTC; > host to radio, < radio to host, * note
//   2026-12-16T07:01:02.123456Z * open COM3 at 19200 bit/s, RS-485 off
//   2026-12-16T07:01:02.123789Z > 02 41 ...
//   2026-12-16T07:01:02.130012Z < 06
//
// Each run of the trace, and each new file, starts with the header line.
// Each PutBlock is one sent line. Received bytes gather into one line until
// the next send, note or Flush, or until they pause for ReceiveGap.
//
// Lines are kept in memory and written with write(2) at every send and note,
// at Flush and when the buffer fills: a received byte costs no system call
// unless it fills the buffer. A run still open when the program dies is lost.
//
// When the file would grow past maxBytes it becomes path.1 (replacing the
// older one) and a new file starts, so the trace takes at most about twice
// maxBytes on disk. Only regular files rotate.
//
// Nothing but wire bytes and notes is written. The factory password never
// crosses the wire (it is checked on this machine), so the trace needs no
// filtering; callers must not pass it, or anything else secret, as a note.
//
// No call throws. The first failure to open, write or rotate sets Failed and
// Problem ("path: system reason"), and every later call does nothing.
class TWireTrace {
  public:
    using TClock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::milliseconds ReceiveGap{50};

    // `clock` stands in for the wall clock (tests).
    TWireTrace(std::string path, uint64_t maxBytes, TClock clock = {});
    ~TWireTrace();
    TWireTrace(const TWireTrace&) = delete;
    TWireTrace& operator=(const TWireTrace&) = delete;

    // One line of text; line breaks and other control characters become spaces.
    void Note(const std::string& text);
    void Sent(const uint8_t* data, int count);
    void Received(uint8_t byte);
    // Ends the received run and writes out everything held.
    void Flush();
    bool Failed() const { return m_Failed; }
    std::string Problem() const { return m_Problem; }

  private:
    enum TLineKind { lkNone, lkReceived };
    static constexpr size_t BufferBytes = 64 * 1024;

    std::chrono::system_clock::time_point Now() const;
    void StartLine(std::chrono::system_clock::time_point time, char marker);
    void EndReceivedRun();
    void WriteOut();
    bool OpenFile(bool fresh);
    bool WriteAll(const char* data, size_t count);
    bool Rotate();
    void Fail(const std::string& what, int error);
    void FailWith(const std::string& problem);

    std::string m_Path;
    uint64_t m_MaxBytes;
    TClock m_Clock;
    int m_Fd = -1;
    uint64_t m_FileBytes = 0;
    std::string m_Buffer;
    bool m_HeaderDue = true; // each run starts with one
    TLineKind m_Open = lkNone;
    std::chrono::system_clock::time_point m_LastReceived{};
    bool m_Failed = false;
    std::string m_Problem;
};
