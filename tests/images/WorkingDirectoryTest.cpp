/*
 * Exercises TWorkingDirectory on the real file system: creation, naming, mode, removal, links, an
 * unusable base and the clearing of leftovers. The fixture points TMPDIR at its own scratch
 * directory before each test and puts the old value back afterwards, so what the tests create
 * stays inside that scratch tree and goes with it.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "images/WorkingDirectory.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at a directory of the test's own for the test's duration.
class WorkingDirectory : public ::testing::Test {
  protected:
    // Must stay above temp, which is initialised from it. It is built before SetUp runs, so it
    // lies under the caller's TMPDIR.
    TTempDir scratch;
    fs::path temp = scratch.Path();
    std::string savedTmpdir;
    // Tells an unset variable from one set to an empty string; savedTmpdir is empty in both cases.
    bool hadTmpdir = false;

    void SetUp() override {
        if (const char* value = std::getenv("TMPDIR")) {
            hadTmpdir = true;
            // Copied because the setenv below may invalidate the pointer getenv returned.
            savedTmpdir = value;
        }
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir)
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    static void Touch(const fs::path& path) { std::ofstream(path) << "S9030000FC\r\n"; }
};

// The id of a process that has ended and been reaped.
pid_t DeadPid() {
    // The child leaves through _exit, which skips exit handlers and does not flush output buffers
    // inherited from the parent.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped, an ended child remains a zombie whose id still counts as existing.
    waitpid(child, &status, 0);
    return child;
}

TEST_F(WorkingDirectory, IsAPrivateNewDirectoryUnderTmpdir) {
    TWorkingDirectory first;
    TWorkingDirectory second;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(fs::path(first.Path()).parent_path(), temp);
    // The owner is named, so that a later run can tell a killed one's leftovers.
    EXPECT_EQ(fs::path(first.Path())
                  .filename()
                  .string()
                  .rfind("brantwick-update." + std::to_string(getpid()) + ".", 0),
              0u)
        << first.Path();
    struct stat info {};
    ASSERT_EQ(stat(first.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
    // clear as well as all group and other access.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(first.FilePath("Code.hex"), first.Path() + "/Code.hex");
}

TEST_F(WorkingDirectory, RemoveTakesEverythingInsideAndIsSafeToRepeat) {
    TWorkingDirectory directory;
    ASSERT_TRUE(directory.Create());
    // Copied because Remove empties Path().
    const fs::path path = directory.Path();
    for (const char* name : {"Loader.hex", "Code.hex", "Code.3", "Page0"})
        Touch(path / name);
    // A non-empty subdirectory makes removal recurse; deleting plain files alone would not be
    // enough.
    fs::create_directory(path / "nested");
    Touch(path / "nested" / "Page8");

    directory.Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(directory.Path().empty());
    // With the path now empty, a repeated call must do nothing, and in particular must not reach
    // the parent directory.
    directory.Remove();
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(WorkingDirectory, RemoveLeavesWhatALinkInsidePointsTo) {
    // Sits beside the working directory, not in it, so it can be lost only by following a link.
    const fs::path outside = temp / "keep";
    fs::create_directory(outside);
    Touch(outside / "precious");
    TWorkingDirectory directory;
    ASSERT_TRUE(directory.Create());
    fs::create_directory_symlink(outside, fs::path(directory.Path()) / "Loader.hex");
    fs::create_symlink(outside / "precious", fs::path(directory.Path()) / "Code.hex");

    directory.Remove();
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(WorkingDirectory, CreatingAgainOrDestroyingRemovesTheEarlierOne) {
    std::string earlier;
    std::string later;
    {
        // The inner scope lets the destructor run before the last check.
        TWorkingDirectory directory;
        ASSERT_TRUE(directory.Create());
        earlier = directory.Path();
        Touch(fs::path(earlier) / "Code.hex");
        ASSERT_TRUE(directory.Create());
        later = directory.Path();
        EXPECT_FALSE(fs::exists(earlier));
        EXPECT_TRUE(fs::exists(later));
    }
    EXPECT_FALSE(fs::exists(later));
}

TEST_F(WorkingDirectory, FailsCleanlyWhenTmpdirIsUnusable) {
    // Nothing creates this directory, so there is no place to make a new one in. TearDown still
    // restores the caller's value, not this one.
    setenv("TMPDIR", (temp / "missing").c_str(), 1);
    TWorkingDirectory directory;
    EXPECT_FALSE(directory.Create());
    EXPECT_TRUE(directory.Path().empty());
    directory.Remove();
}

TEST_F(WorkingDirectory, StartUpRemovesOnlyThisUsersDirectoriesOfEndedProcesses) {
    const std::string dead = std::to_string(DeadPid());
    const fs::path outside = temp / "elsewhere";
    fs::create_directory(outside);
    Touch(outside / "precious");
    struct Row {
        const char* name;
        std::string entry;
        bool removed;
    };
    // Each entry but the first breaks one condition for removal. The parent process stands in for
    // a live owner other than this process.
    const Row rows[] = {
        {"ended process", "brantwick-update." + dead + ".Ab3dEf", true},
        {"live process", "brantwick-update." + std::to_string(getppid()) + ".Ab3dEf", false},
        {"this process", "brantwick-update." + std::to_string(getpid()) + ".Ab3dEf", false},
        {"no owner in the name", "brantwick-update.Ab3dEf", false},
        {"link to a directory", "brantwick-update." + dead + ".Link01", false},
        {"ordinary file", "brantwick-update." + dead + ".File01", false},
        {"another user's", "brantwick-update." + dead + ".Other1", false},
        {"not ours at all", "other-tool." + dead + ".Ab3dEf", false},
    };
    for (const Row& row : rows) {
        const fs::path path = temp / row.entry;
        // The kind of entry is chosen by the suffix of its file name, so renaming an entry can
        // change what is created.
        if (row.entry.ends_with("Link01")) {
            fs::create_directory_symlink(outside, path);
        } else if (row.entry.ends_with("File01")) {
            Touch(path);
        } else {
            fs::create_directory(path);
            Touch(path / "Code.hex");
        }
    }
    // Index 6 is the "another user's" row; moving rows means changing it here and in the loop
    // below.
    const fs::path others = temp / rows[6].entry;
    // Only root can make a directory someone else's; without that the row is left out.
    const bool canGiveAway = chown(others.c_str(), 65534, 65534) == 0;
    // Left in place it would be this user's directory with an ended owner, and RemoveStale would
    // count 2 instead of 1.
    if (!canGiveAway)
        fs::remove_all(others);

    EXPECT_EQ(TWorkingDirectory::RemoveStale(temp.string()), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.entry == rows[6].entry && !canGiveAway)
            continue;
        // symlink_status looks at the link itself, so the link row is judged by whether the link
        // remains, not by its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(temp / row.entry)), !row.removed);
    }
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

} // namespace
