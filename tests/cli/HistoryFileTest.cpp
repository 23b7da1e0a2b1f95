// The history file is the station owner's alone: made owner-only, never
// followed through a link, never waited on as a FIFO, left unharmed when
// read-only, and readable by another user it was shared with.
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/CliProgram.h"
#include "tests/support/RadioProcess.h"

namespace {

// A FIFO opened as the history would block the program for good.
constexpr int HungAfterMs = 30000;

// Uses lstat, so a link is reported as a link and not as the file it points to. Nothing at the
// path gives nullopt, which keeps a missing file apart from one with mode 0.
std::optional<mode_t> ModeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mode;
}

// Turns a mode into text so that a failed comparison shows "0644" against "0600" and not decimal
// numbers. The mask drops the file type.
std::string Octal(std::optional<mode_t> mode) {
    if (!mode)
        return "missing";
    char text[16];
    std::snprintf(text, sizeof text, "%04o", unsigned(*mode & 07777));
    return text;
}

class HistoryFile : public testing::Test {
  protected:
    // A readout of radio `serial`; with `slow`, each reply is held back so
    // that the run lasts a while.
    static TCliRun Readout(TCliProgram& cli, const std::string& serial, bool slow = false,
                           const std::function<void()>& whileRunning = {}) {
        // Declared before the radio, so it is destroyed after it: the radio's folder outlasts its
        // process.
        TTempDir radioDir;
        std::vector<std::string> options = {"--serial", serial};
        if (slow)
            options.insert(options.end(), {"--reply-delay-ms", "150"});
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, options);
        // ADD_FAILURE, since ASSERT cannot be used in a function that returns a value. The caller
        // gets an empty result.
        if (radio.Device.empty()) {
            ADD_FAILURE() << "the virtual radio did not start";
            return {};
        }
        QProcess program;
        // Whatever the program makes without saying its mode comes out open to all.
        cli.Start(program, {"versions", "--port", radio.Device}, {}, {}, 0);
        // Calls whileRunning about once a millisecond until the program ends or the limit is
        // reached. Elapsed is multiplied by 1000 to compare it with milliseconds. Without a
        // callback the loop is skipped.
        while (whileRunning && program.state() != QProcess::NotRunning &&
               cli.Elapsed() * 1000 < HungAfterMs) {
            whileRunning();
            program.waitForFinished(1);
        }
        return cli.Finish(program, HungAfterMs);
    }

    static std::vector<std::string> SerialsListed(TCliProgram& cli) {
        const TCliRun history = cli.Run({"history", "--json"}, {}, HungAfterMs);
        EXPECT_EQ(history.ExitCode, 0) << history.Err;
        std::vector<std::string> serials;
        // Output that is not a JSON array yields an empty list, so the caller's count fails
        // instead of the parsing.
        for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).array())
            serials.push_back(value.toObject()["serialNumber"].toString().toStdString());
        return serials;
    }
};

TEST_F(HistoryFile, IsKeptOnlyAsTheOwnersOwnRegularFile) {
    struct Row {
        const char* Case;
        // Lays out the data folder; returns what the run's error output must name.
        std::function<std::string(TCliProgram&, const TTempDir&)> Prepare;
        std::function<void(TCliProgram&, const TTempDir&, const TCliRun&)> Check;
    };
    // In the link and FIFO cases no run has made the data folder yet, and it must exist before
    // something can be put in the history's place.
    const auto makeFolder = [](TCliProgram& cli) {
        std::filesystem::create_directories(cli.DataFolder());
        ::chmod(cli.DataFolder().c_str(), 0700);
    };
    const Row rows[] = {
        {"owner only",
         [](TCliProgram&, const TTempDir&) { return std::string(); },
         [](TCliProgram& cli, const TTempDir&, const TCliRun&) {
             for (const std::string& file :
                  {cli.HistoryFile(), cli.HistoryFile() + "-wal", cli.HistoryFile() + "-shm"}) {
                 const std::optional<mode_t> mode = ModeOf(file);
                 // The -wal and -shm files may be gone once the program has ended and are judged
                 // if present. The history itself must exist: a missing one compares as "missing".
                 if (mode || file == cli.HistoryFile()) {
                     EXPECT_EQ(Octal(mode), "0600") << file;
                 }
             }
             // This case prepares nothing, so the folder's mode is the program's own doing.
             EXPECT_EQ(Octal(ModeOf(cli.DataFolder())), "0700") << cli.DataFolder();
         }},
        {"link to a file elsewhere",
         [&](TCliProgram& cli, const TTempDir& dir) {
             makeFolder(cli);
             WriteFile(dir.File("elsewhere.sqlite"), "precious");
             std::filesystem::create_symlink(dir.File("elsewhere.sqlite"), cli.HistoryFile());
             return std::string("not a regular file");
         },
         [](TCliProgram& cli, const TTempDir& dir, const TCliRun&) {
             // Unchanged contents show that nothing was written through the link; the two checks
             // after it look for SQLite's companion files beside the target.
             EXPECT_EQ(ReadFile(dir.File("elsewhere.sqlite")), "precious");
             EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.sqlite-wal")));
             EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.sqlite-shm")));
             // The link must not have been replaced by a fresh history either.
             EXPECT_TRUE(std::filesystem::is_symlink(cli.HistoryFile()));
         }},
        {"link to nothing",
         [&](TCliProgram& cli, const TTempDir& dir) {
             makeFolder(cli);
             // Creating a file through a dangling link would make its target, so absent.sqlite
             // must still be missing after the run.
             std::filesystem::create_symlink(dir.File("absent.sqlite"), cli.HistoryFile());
             return std::string("not a regular file");
         },
         [](TCliProgram&, const TTempDir& dir, const TCliRun&) {
             EXPECT_EQ(FileNames(dir.Path()).count("absent.sqlite"), 0u);
         }},
        {"FIFO",
         [&](TCliProgram& cli, const TTempDir&) {
             makeFolder(cli);
             EXPECT_EQ(::mkfifo(cli.HistoryFile().c_str(), 0600), 0);
             return std::string("not a regular file");
         },
         [](TCliProgram& cli, const TTempDir&, const TCliRun&) {
             const std::optional<mode_t> mode = ModeOf(cli.HistoryFile());
             EXPECT_TRUE(mode && S_ISFIFO(*mode));
         }},
        {"read-only",
         [](TCliProgram& cli, const TTempDir&) {
             // A first readout makes a real history to write-protect. The serial numbers ending in
             // 1, 2 and 3 tell the readouts before, during and after the protection apart.
             EXPECT_EQ(Readout(cli, "0C00000000000001").ExitCode, 0);
             EXPECT_EQ(::chmod(cli.HistoryFile().c_str(), 0444), 0);
             return std::string("read-only");
         },
         [](TCliProgram& cli, const TTempDir&, const TCliRun&) {
             EXPECT_FALSE(std::filesystem::exists(cli.HistoryFile() + "-shm"))
                 << "left behind, it would keep the next writer out";
             // Writable again: the next readout must be recorded as if the protection had never
             // been there.
             ASSERT_EQ(::chmod(cli.HistoryFile().c_str(), 0644), 0);
             const TCliRun again = Readout(cli, "0C00000000000003");
             EXPECT_EQ(again.ExitCode, 0);
             EXPECT_EQ(again.Err.find("history"), std::string::npos) << again.Err;
             const std::vector<std::string> serials = SerialsListed(cli);
             EXPECT_EQ(std::count(serials.begin(), serials.end(), "0C-00-00-00-00-00-00-03"), 1)
                 << "the readout after chmod 0644 is recorded";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        TTempDir dir;
        TCliProgram cli(dir);
        // Empty where the history must be accepted without a word, otherwise the phrase the
        // program must give for refusing it. The checks below branch on this.
        const std::string said = row.Prepare(cli, dir);
        std::map<std::string, std::string> modesSeen;
        const auto watch = [&] {
            // These files exist while the database is open, so they have to be looked at during
            // the run. The last mode seen for each is kept.
            for (const char* suffix : {"-wal", "-shm"})
                if (const std::optional<mode_t> mode = ModeOf(cli.HistoryFile() + suffix))
                    modesSeen[suffix] = Octal(mode);
        };
        // Slow, with 150 ms per reply, to give the watch time to see the files.
        const TCliRun run = Readout(cli, "0C00000000000002", true, watch);
        ASSERT_TRUE(run.Ended) << "still running after " << HungAfterMs << " ms; it said:\n"
                               << run.Err;
        // A history that cannot be used must not fail the readout itself: the exit code is 0 in
        // the refused cases too.
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // A history refused leaves no -wal or -shm of its own to judge.
        if (said.empty()) {
            for (const auto& [suffix, mode] : modesSeen)
                EXPECT_EQ(mode, "0600") << suffix << " during the run";
        }
        if (said.empty()) {
            EXPECT_EQ(run.Err.find("history"), std::string::npos) << run.Err;
        } else {
            // Said once for the whole run, not again with each attempt to write.
            EXPECT_EQ(LinesWith(run.Err, said), 1) << run.Err;
            EXPECT_NE(run.Err.find(cli.HistoryFile()), std::string::npos)
                << "the path is named: " << run.Err;
        }
        row.Check(cli, dir, run);
    }
}

TEST_F(HistoryFile, AnotherUsersReadableHistoryIsListed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "reading as another user takes root to become user 65534";
    TTempDir dir;
    // Another user needs the search bit, 0001, on each folder above the test's. One with mode 0700
    // skips the test, as does one whose mode cannot be read, since it counts as 0.
    for (std::filesystem::path up = std::filesystem::path(dir.Path()).parent_path();
         up != up.root_path(); up = up.parent_path())
        if ((ModeOf(up.string()).value_or(0) & 0001) == 0)
            GTEST_SKIP() << up << ", above the test's folder, is closed to other users";
    TCliProgram cli(dir);
    ASSERT_EQ(Readout(cli, "0D00000000000001").ExitCode, 0);
    // Shared for reading, as an owner sharing the history would: every folder
    // on the way open to others, the file and settings readable.
    for (const std::string& folder : {dir.Path(), dir.File("data"), cli.DataFolder()})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
    // Open to everyone with the sticky bit, as /tmp usually is, so that the other user can make
    // temporary files.
    ASSERT_EQ(::chmod(dir.File("tmp").c_str(), 01777), 0);
    // Written here because the folder is 0755, where the other user could not create it.
    WriteFile(cli.Settings(), "");
    for (const std::string& file : {cli.HistoryFile(), cli.Settings()})
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0) << file;

    QProcess program;
    // setpriv becomes user and group 65534 before it starts the program. Without --clear-groups
    // the process would keep root's supplementary groups.
    cli.Start(program, {"history", "--json"}, {},
              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const TCliRun run = cli.Finish(program, HungAfterMs);
    ASSERT_TRUE(run.Ended) << run.Err;
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // That user can write neither the file nor its folder, so the listing has to work without
    // making a -wal or -shm there.
    EXPECT_EQ(RecordsOf(run.Out, "0D-00-00-00-00-00-00-01").size(), 1u) << run.Out << run.Err;
}

} // namespace
