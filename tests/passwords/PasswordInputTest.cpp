// The password input rules on the library: a pipe and a file give the same
// for every row, and a source that could make the reader wait does not.
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/passwords/PasswordInputRows.h"
#include "tests/support/TempDir.h"

namespace {

// The bytes through a pipe, written by another thread: the reader may stop
// before the writer is done, as a program's standard input would.
TPasswordInput ReadFromPipe(const std::string& bytes) {
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    std::thread writer([&bytes, fd = ends[1]] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        ::close(fd);
    });
    TPasswordInput input = ReadPasswordInput(ends[0], "standard input", [] { return true; });
    ::close(ends[0]);
    writer.join();
    return input;
}

TEST(PasswordInput, APipeAndAFileReadTheSame) {
    TTempDir dir;
    const std::string file = dir.File("password");
    for (const TPasswordInputRow& row : PasswordInputRows()) {
        SCOPED_TRACE(row.Name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.Bytes;
        for (const auto& [source, input] : {std::pair{"pipe", ReadFromPipe(row.Bytes)},
                                            std::pair{"file", ReadPasswordFile(file)}}) {
            SCOPED_TRACE(source);
            EXPECT_EQ(input.Result, row.Result) << ComposeText(input.Problem);
            EXPECT_EQ(input.Password, row.Password);
            EXPECT_NE(ComposeText(input.Problem).find(row.Problem), std::string::npos)
                << ComposeText(input.Problem);
        }
    }
}

// Refused by what they are, at once: none of them is read as a password.
TEST(PasswordInput, AFileThatIsNotARegularOneIsRefusedUnread) {
    TTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string path;
        const char* problem;
    };
    const Row rows[] = {
        {"a folder", dir.Path(), ": not a regular file (a folder)"},
        {"a FIFO without a writer", fifo, ": not a regular file (a FIFO)"},
        {"an endless device", "/dev/zero", ": not a regular file (a device)"},
        {"an empty device", "/dev/null", ": not a regular file (a device)"},
        {"missing", dir.File("missing"), ": cannot be read (No such file or directory)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TPasswordInput input = ReadPasswordFile(row.path);
        EXPECT_EQ(input.Result, piUnreadable);
        EXPECT_EQ(ComposeText(input.Problem), row.path + row.problem);
        EXPECT_TRUE(input.Password.empty());
    }
}

// Standard input is a stream whatever stands behind it; a folder is not.
TEST(PasswordInput, StandardInputFromADeviceOrAFolder) {
    TTempDir dir;
    struct Row {
        const char* name;
        std::string path;
        TPasswordInputResult result;
        std::string problem;
    };
    const Row rows[] = {
        {"/dev/null: nothing", "/dev/null", piNothing, ""},
        {"/dev/zero: a NUL byte", "/dev/zero", piNulByte, "The password holds a NUL byte"},
        {"a folder", dir.Path(), piUnreadable, "standard input: not a regular file (a folder)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int fd = ::open(row.path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const TPasswordInput input = ReadPasswordInput(fd, "standard input", [] { return true; });
        ::close(fd);
        EXPECT_EQ(input.Result, row.result);
        EXPECT_EQ(ComposeText(input.Problem), row.problem);
    }
}

// A writer that neither ends its line nor closes: the read gives up when
// told to, and a line too long is refused without waiting for its end.
TEST(PasswordInput, AnOpenPipeHoldsTheReadOnlyWhileTheCallerWaits) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Asked once a byte and once a poll that found none.
    int asked = 0;
    int allowed = 5;
    const auto keepWaiting = [&] { return ++asked <= allowed; };
    ASSERT_EQ(::write(ends[1], "her", 3), 3);
    TPasswordInput input = ReadPasswordInput(ends[0], "standard input", keepWaiting);
    EXPECT_EQ(input.Result, piAbandoned);
    EXPECT_TRUE(input.Password.empty());
    EXPECT_EQ(asked, allowed + 1);

    const std::string endless(MaxPasswordBytes + 10, 'h');
    ASSERT_EQ(::write(ends[1], endless.data(), endless.size()),
              static_cast<ssize_t>(endless.size()));
    asked = 0;
    allowed = 1000;
    input = ReadPasswordInput(ends[0], "standard input", keepWaiting);
    EXPECT_EQ(input.Result, piTooLong);
    EXPECT_LT(asked, 300);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(PasswordInput, WipingLeavesNoByteOfThePassword) {
    TTempDir dir;
    const std::string file = dir.File("password");
    std::ofstream(file) << "kingfisher\n";
    TPasswordInput input = ReadPasswordFile(file);
    ASSERT_EQ(input.Password, "kingfisher");
    // Kept on the heap: a move hands the same buffer on.
    const char* buffer = input.Password.data();
    std::string moved = std::move(input.Password);
    EXPECT_EQ(moved.data(), buffer);
    const size_t capacity = moved.capacity();
    WipePassword(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.capacity(), capacity);
    EXPECT_EQ(std::string(moved.data(), capacity), std::string(capacity, '\0'));
}

} // namespace
