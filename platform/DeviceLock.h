#pragma once
#include <string>

// Where the locks by device number live: one folder for every user of the
// machine.
inline constexpr char SystemDeviceLockDirectory[] = "/run/lock";

// The folder a lock by device number goes in: `preferred` when this user may
// write there, else the user's runtime folder, else the temporary folder.
std::string DeviceLockDirectory(const std::string& preferred = SystemDeviceLockDirectory);

// A flock on the device node locks that node only: a second node made with
// mknod for the same device has an inode of its own. This lock goes beside
// it, on <directory>/brantwick-<major>-<minor>.lock, so every name of one
// device takes the same lock. Both the port component and the probe take it.
// The file goes when the lock does, so the folder keeps none of them.
class TDeviceNumberLock {
  public:
    TDeviceNumberLock() = default;
    ~TDeviceNumberLock();
    TDeviceNumberLock(const TDeviceNumberLock&) = delete;
    TDeviceNumberLock& operator=(const TDeviceNumberLock&) = delete;

    // 0 when held, or when no lock file can be had in `directory` (the
    // device's own flock then stands alone); else the errno, EWOULDBLOCK
    // when another holds it. `deviceFd` is the open device.
    int Take(int deviceFd, const std::string& directory);
    void Release();
    bool Held() const { return m_Fd >= 0; }

  private:
    int m_Fd = -1;
    std::string m_Path;
};

// The lock file's name for the device open on `deviceFd`; empty when it is
// not a device.
std::string DeviceLockName(int deviceFd);
