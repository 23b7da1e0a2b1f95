// The lock by device number on its own: the file it leaves behind, and
// processes that take and let go of it as fast as they can.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DeviceLock.h"
#include "tests/support/TempDir.h"

namespace {

// Any device does: the lock is by number, not by what the device is.
class TNullDevice {
  public:
    TNullDevice() : m_Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {}
    ~TNullDevice() { ::close(m_Fd); }
    int Fd() const { return m_Fd; }

  private:
    int m_Fd;
};

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(DeviceLockFile, GoesWhenTheLockDoes) {
    const TNullDevice device;
    ASSERT_GE(device.Fd(), 0);
    const std::string name = DeviceLockName(device.Fd());
    ASSERT_FALSE(name.empty());
    const struct {
        const char* Name;
        std::function<void(std::unique_ptr<TDeviceNumberLock>&)> LetGo;
    } endings[] = {
        {"released", [](auto& lock) { lock->Release(); }},
        {"destroyed", [](auto& lock) { lock.reset(); }},
    };
    const TTempDir dir;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.Name);
        auto lock = std::make_unique<TDeviceNumberLock>();
        ASSERT_EQ(lock->Take(device.Fd(), dir.Path()), 0);
        EXPECT_TRUE(lock->Held());
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{name});
        // Held, it keeps out a second taker, who leaves the file alone.
        TDeviceNumberLock second;
        EXPECT_EQ(second.Take(device.Fd(), dir.Path()), EWOULDBLOCK);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{name});
        ending.LetGo(lock);
        EXPECT_TRUE(FilesIn(dir.Path()).empty());
    }
}

// Each process takes the lock, checks that it is alone in holding it, and
// lets go, over and over: a lock won on a file its holder just unlinked
// would let two in at once.
TEST(DeviceLockFile, RacingProcessesNeverHoldItTogether) {
    const TNullDevice device;
    ASSERT_GE(device.Fd(), 0);
    const TTempDir dir;
    struct TShared {
        std::atomic<int> Holders;
        std::atomic<int> Together;
    };
    void* memory =
        ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) TShared{};
    constexpr int Processes = 4;
    constexpr int Rounds = 2000;
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TDeviceNumberLock lock;
            for (int round = 0; round < Rounds;) {
                const int error = lock.Take(device.Fd(), dir.Path());
                if (error == EWOULDBLOCK)
                    continue;
                if (error != 0 || !lock.Held())
                    ::_exit(2);
                if (shared->Holders.fetch_add(1) != 0)
                    shared->Together.fetch_add(1);
                // Held a while, so that the others are mid-way through
                // their own taking when it is let go.
                ::usleep(20);
                shared->Holders.fetch_sub(1);
                lock.Release();
                ++round;
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(shared->Together.load(), 0);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
    ::munmap(memory, sizeof(TShared));
}

} // namespace
