#pragma once
#include <chrono>
#include <string>

// An exclusive flock(2) on <directory>/<name>, a lock file of its own beside a
// file that several processes append to and rotate. The lock file keeps its
// inode while the guarded file is renamed, so every process locks the same
// thing. The lock file is opened as OpenAppendFile opens (created 0600, no
// FIFO, device or symbolic link).
//
// The lock belongs to the open file, not the process: a child forked while
// the lock is held would hold it too, so make one after the fork.
class TFileLock {
  public:
    TFileLock(const std::string& directory, const std::string& name);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Why the lock file could not be opened; empty when it was.
    const std::string& Problem() const { return m_Problem; }
    // Waits at most `patience` (zero: one try) for the lock. False when
    // another holds it that long, or the lock file could not be opened:
    // callers go on without it rather than wait on a stopped peer.
    bool Lock(std::chrono::microseconds patience);
    void Unlock();

    // Holds the lock, when it could be had, until the end of the scope.
    class THold {
      public:
        THold(TFileLock& lock, std::chrono::microseconds patience)
            : m_Lock(lock), m_Held(lock.Lock(patience)) {}
        ~THold() {
            if (m_Held)
                m_Lock.Unlock();
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
        bool Held() const { return m_Held; }

      private:
        TFileLock& m_Lock;
        bool m_Held;
    };

  private:
    int m_Fd = -1;
    std::string m_Problem;
};
