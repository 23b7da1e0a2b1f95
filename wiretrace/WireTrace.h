#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/FileLock.h"

// A bounded file of what crossed the wire, for support: one line per run of
// bytes in one direction, with a timestamp, the process and the port, in hex.
//
//   # Brantwick wire trace: time (UTC), process, port; > host to radio, < radio to host, * note
//   2026-12-16T07:01:02.123456Z 4242 COM3 * open COM3 at 19200 bit/s, RS-485 off
//   2026-12-16T07:01:02.123789Z 4242 COM3 > 02 41 ...
//   2026-12-16T07:01:02.130012Z 4242 COM3 < 06
//
// Several processes (one per radio on a bench) share the file; the process id
// and the port tell their lines apart. The port is "-" until SetPort names
// it; characters that would split the column become '_'.
//
// Each run of the trace, and each new file, starts with the header line.
// Each PutBlock is one sent line. Received bytes gather into one line until
// the next send, note or Flush, or until they pause for ReceiveGap.
//
// Lines are kept in memory and written at every send and note, at Flush and
// when the buffer fills: a received byte costs no system call unless it fills
// the buffer. A run still open when the program dies is lost.
//
// When the file would grow past maxBytes it becomes path.1 (replacing the
// older one) and a new file starts, so the trace takes at most about twice
// maxBytes on disk however many processes write it. Each write takes an
// exclusive lock on path.lock, re-reads the size of the file under the name
// (following it when another process has moved ours aside), rotates if due
// and appends whole lines, so no process counts on a size of its own or
// writes to a file already moved aside. A lock held elsewhere longer than
// LockPatience is not waited for: the lines go out without it (the bound may
// then slip by those lines) and later writes only try it, until it is had
// again, so a stopped peer never slows an update. Only regular files rotate.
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
    static constexpr std::chrono::milliseconds LockPatience{1000};

    // `clock` stands in for the wall clock (tests).
    TWireTrace(std::string path, uint64_t maxBytes, TClock clock = {});
    ~TWireTrace();
    TWireTrace(const TWireTrace&) = delete;
    TWireTrace& operator=(const TWireTrace&) = delete;

    // The port the following lines belong to.
    void SetPort(const std::string& port);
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
    bool OpenFile();
    bool FollowFile();
    bool WriteAll(const char* data, size_t count);
    bool Rotate();
    void Fail(const std::string& what, int error);
    void FailWith(const std::string& problem);

    std::string m_Path;
    uint64_t m_MaxBytes;
    TClock m_Clock;
    std::unique_ptr<TFileLock> m_Lock;
    bool m_LockMissed = false; // try without waiting until it is had again
    // " <pid> <port> ", between the time and the direction of every line.
    std::string m_LineTag;
    int m_Fd = -1;
    // Inode and device of the file m_Fd is open on, to tell it from another
    // that has taken its name.
    std::pair<uint64_t, uint64_t> m_FileId{};
    uint64_t m_FileBytes = 0;
    std::string m_Buffer;
    bool m_HeaderDue = true; // each run starts with one
    TLineKind m_Open = lkNone;
    std::chrono::system_clock::time_point m_LastReceived{};
    bool m_Failed = false;
    std::string m_Problem;
};
