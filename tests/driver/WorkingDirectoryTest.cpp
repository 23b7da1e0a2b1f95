/*
 * Checks TWorkingDirectory on the real file system: Create makes an owner-only directory under
 * TMPDIR, and Remove, a second Create or the destructor deletes it with its contents. The fixture
 * points TMPDIR at a fresh directory before each test body, then restores the variable and deletes
 * the tree. TMPDIR belongs to the whole process, so these tests cannot run in parallel threads.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "images/WorkingDirectory.h"

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at a directory of the test's own for the test's duration.
class WorkingDirectory : public ::testing::Test {
  protected:
    fs::path temp;
    std::string savedTmpdir;
    bool hadTmpdir = false;

    void SetUp() override {
        char pattern[] = "/tmp/driver-wd-test.XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temp = pattern;
        if (const char* value = std::getenv("TMPDIR")) {
            hadTmpdir = true;
            // Copied, because setenv may invalidate the pointer from getenv.
            savedTmpdir = value;
        }
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset is removed again, not left empty.
        if (hadTmpdir)
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(temp);
    }
    static void Touch(const fs::path& path) { std::ofstream(path) << "S9030000FC\r\n"; }
};

TEST_F(WorkingDirectory, IsAPrivateNewDirectoryUnderTmpdir) {
    TWorkingDirectory first;
    TWorkingDirectory second;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(fs::path(first.Path()).parent_path(), temp);
    struct stat info {};
    ASSERT_EQ(stat(first.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(first.FilePath("Code.hex"), first.Path() + "/Code.hex");
}

TEST_F(WorkingDirectory, RemoveTakesEverythingInsideAndIsSafeToRepeat) {
    TWorkingDirectory directory;
    ASSERT_TRUE(directory.Create());
    const fs::path path = directory.Path();
    for (const char* name : {"Loader.hex", "Code.hex", "Code.3", "Page0"})
        Touch(path / name);
    fs::create_directory(path / "nested");
    Touch(path / "nested" / "Page8");

    directory.Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(directory.Path().empty());
    // The path is empty by now; a second call must not touch the parent directory.
    directory.Remove();
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(WorkingDirectory, RemoveLeavesWhatALinkInsidePointsTo) {
    const fs::path outside = temp / "keep";
    fs::create_directory(outside);
    Touch(outside / "precious");
    TWorkingDirectory directory;
    ASSERT_TRUE(directory.Create());
    // A link to a directory is the critical case: deletion must remove the link and not descend
    // through it.
    fs::create_directory_symlink(outside, fs::path(directory.Path()) / "Loader.hex");
    fs::create_symlink(outside / "precious", fs::path(directory.Path()) / "Code.hex");

    directory.Remove();
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(WorkingDirectory, CreatingAgainOrDestroyingRemovesTheEarlierOne) {
    std::string earlier;
    std::string later;
    {
        TWorkingDirectory directory;
        ASSERT_TRUE(directory.Create());
        earlier = directory.Path();
        Touch(fs::path(earlier) / "Code.hex");
        ASSERT_TRUE(directory.Create());
        later = directory.Path();
        EXPECT_FALSE(fs::exists(earlier));
        EXPECT_TRUE(fs::exists(later));
    }
    // The destructor ran at the end of the block above.
    EXPECT_FALSE(fs::exists(later));
}

TEST_F(WorkingDirectory, FailsCleanlyWhenTmpdirIsUnusable) {
    setenv("TMPDIR", (temp / "missing").c_str(), 1);
    TWorkingDirectory directory;
    EXPECT_FALSE(directory.Create());
    EXPECT_TRUE(directory.Path().empty());
    directory.Remove();
}

} // namespace
