// A session of the real command-line program recorded with the wire trace on,
// then played back to it by the virtual radio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RadioProcess.h"

// Runs the command-line program against the virtual radio to record a wire trace, then starts a
// second radio that replays that trace to a second run of the program. The fixture makes the
// recording before each test, and the tests compare results, traces, exit codes and the radio's
// report. One settings file serves both runs and names the current device, so it has to be
// rewritten after a radio starts and before the program does. Each run gets its own data
// directory, which keeps the recorded trace intact while the replayed one is written.
extern char** environ;

namespace {

struct TCliRun {
    // Stays -1 when the program could not be started at all.
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// brantwick-cli with its settings, data and temporary files in `dir`.
TCliRun RunCli(const TTempDir& dir, const std::string& data, std::vector<std::string> args) {
    std::filesystem::create_directories(dir.File("tmp"));
    std::vector<std::string> environment = {
        "TMPDIR=" + dir.File("tmp"), "XDG_CONFIG_HOME=" + dir.File("config"),
        "XDG_DATA_HOME=" + dir.File(data), "LANGUAGE=", "LC_ALL=C.UTF-8"};
    // Copies the caller's environment except the five names set above. A name present twice would
    // leave it open which value the program sees.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "TMPDIR" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" &&
            name != "LANGUAGE" && name != "LC_ALL")
            environment.push_back(entry);
    }
    args.insert(args.begin(), CLI_PATH);
    args.push_back("--settings");
    args.push_back(dir.File("brantwick.ini"));
    // These pointers lead into the strings of `args` and `environment`, so both lists must be
    // complete before this point and stay unchanged until the spawn.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Output goes to files rather than pipes, so a long output cannot fill a pipe and block the
    // program while waitpid waits for it.
    const std::string out = dir.File("cli.out"), err = dir.File("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    TCliRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program killed by a signal gets 128 plus the signal number, as in a shell: signal 11
        // gives 139.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadWhole(out);
    run.Err = ReadWhole(err);
    return run;
}

void WriteSettings(const TTempDir& dir, const std::string& device) {
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // the program starts. An earlier file is replaced.
    std::ofstream(dir.File("brantwick.ini"))
        << "[Ports]\nCOM7=" << device << "\n[Support]\nWireTrace=true\n";
}

// The virtual radio with its standard error kept in the directory.
std::string RadioWithStderr(const TTempDir& dir) {
    const std::string path = dir.File("radio.sh");
    // With exec the radio takes over the script's process, so its process id and exit status are
    // the radio's own. The arguments pass through unchanged, and standard error is appended to the
    // file.
    std::ofstream(path) << "#!/bin/sh\nexec '" << VIRTUAL_RADIO_PATH << "' \"$@\" 2>>'"
                        << dir.File("radio.err") << "'\n";
    chmod(path.c_str(), 0755);
    return path;
}

// The result without what differs between any two runs: times, and the
// device, a new pseudo-terminal each time.
std::string Comparable(const std::string& json) {
    // Drops whole lines, so it relies on the JSON having each of these fields on a line of its
    // own.
    std::istringstream in(json);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"startedAt\"") == std::string::npos &&
            line.find("\"endedAt\"") == std::string::npos &&
            line.find("\"durationSeconds\"") == std::string::npos &&
            line.find("\"device\"") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// Each line's port, direction and bytes or note: not its time or process.
std::vector<std::string> WireLines(const std::string& path) {
    std::istringstream in(ReadWhole(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Cuts after the second space: "a b c d" becomes "c d". With fewer than two spaces, npos +
        // 1 wraps to 0 and the line is kept whole.
        const size_t time = line.find(' ');
        const size_t process = line.find(' ', time + 1);
        lines.push_back(line.substr(process + 1));
    }
    return lines;
}

class ReplaySession : public ::testing::Test {
  protected:
    // A session of `versions` against the virtual radio, with the trace on.
    void SetUp() override {
        // Local to SetUp, so the recording radio is gone before a test starts the replaying one.
        TRadioProcess radio(VIRTUAL_RADIO_PATH, Dir, {}, reWhenStopped);
        ASSERT_FALSE(radio.Device.empty());
        WriteSettings(Dir, radio.Device);
        Recorded = RunCli(Dir, "recorded", {"versions", "--json", "--port", "COM7"});
        ASSERT_EQ(Recorded.ExitCode, 0) << Recorded.Err;
        Trace = Dir.File("recorded/Brantwick/brantwick-wire.log");
        // A nearly empty trace would let the comparisons pass without proving much.
        ASSERT_GT(WireLines(Trace).size(), 10u);
    }

    TTempDir Dir;
    TCliRun Recorded;
    std::string Trace;
};

TEST_F(ReplaySession, PlaysTheRadioBackByteForByte) {
    TTempDir replayDir;
    // The replaying radio has a directory of its own, so its report and error output are not mixed
    // with those of the recording.
    TRadioProcess radio(RadioWithStderr(replayDir), replayDir, {"--replay", Trace}, reWhenStopped);
    ASSERT_FALSE(radio.Device.empty()) << ReadWhole(replayDir.File("radio.err"));
    // The device is new but the port is still COM7, so the port in the trace lines can match the
    // recording.
    WriteSettings(Dir, radio.Device);
    const TCliRun replayed = RunCli(Dir, "replayed", {"versions", "--json", "--port", "COM7"});

    EXPECT_EQ(replayed.ExitCode, 0) << replayed.Err;
    EXPECT_EQ(Comparable(replayed.Out), Comparable(Recorded.Out));
    EXPECT_NE(replayed.Out.find("\"outcome\": \"success\""), std::string::npos) << replayed.Out;
    EXPECT_EQ(replayed.Err, Recorded.Err);
    // The same frames each way, in the same order and runs, at the same rates.
    EXPECT_EQ(WireLines(Dir.File("replayed/Brantwick/brantwick-wire.log")), WireLines(Trace));
    // The radio leaves once it has given the last recorded reply.
    EXPECT_EQ(radio.Wait(5000), std::optional<int>(0));
    const std::string report = ReadWhole(replayDir.File("report.json"));
    const long long writes = ReportNumber(report, "recorded");
    // Guards the next check, which would also hold if nothing had been recorded or answered.
    EXPECT_GT(writes, 5);
    EXPECT_EQ(ReportNumber(report, "answered"), writes) << report;
    EXPECT_NE(report.find("\"mismatch\": null"), std::string::npos) << report;
}

TEST_F(ReplaySession, AHostFrameThatDiffersFromTheTraceIsReported) {
    // The trace's third host write with one byte changed: the program now
    // sends what the trace does not hold.
    std::istringstream in(ReadWhole(Trace));
    std::string edited, recorded, received;
    int writes = 0, editedLine = 0, number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts comment and blank lines too, since the radio reports the line's position in the
        // whole file.
        ++number;
        const size_t arrow = line.find(" > ");
        // The write counter comes last in the condition, so it advances just on host lines and the
        // edit hits the third.
        if (!line.empty() && line[0] != '#' && arrow != std::string::npos && ++writes == 3) {
            // Taken before the edit: the program will still send the original bytes, while the
            // edited ones become the recording.
            received = line.substr(arrow + 3);
            // The byte before the end flag: the frame's check byte.
            const size_t at = line.size() - 5;
            // In a line ending "3A 7E" this is the "3", which becomes "0"; a "0" becomes "1", so
            // the digit changes in every case.
            line[at] = line[at] == '0' ? '1' : '0';
            recorded = line.substr(arrow + 3);
            editedLine = number;
        }
        edited += line + "\n";
    }
    ASSERT_GT(editedLine, 0);
    ASSERT_NE(recorded, received);
    const std::string editedTrace = Dir.File("edited.log");
    std::ofstream(editedTrace) << edited;

    TTempDir replayDir;
    TRadioProcess radio(RadioWithStderr(replayDir), replayDir, {"--replay", editedTrace},
                        reWhenStopped);
    ASSERT_FALSE(radio.Device.empty());
    WriteSettings(Dir, radio.Device);
    const TCliRun replayed = RunCli(Dir, "replayed", {"versions", "--json", "--port", "COM7"});

    EXPECT_NE(replayed.ExitCode, 0) << replayed.Out;
    // The radio ends by itself with status 1 after a mismatch, against 0 for a replay played to
    // its end.
    EXPECT_EQ(radio.Wait(5000), std::optional<int>(1));
    // The report and the error text give bytes in lower case, so the trace's text is brought to
    // that form before the search.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string report = ReadWhole(replayDir.File("report.json"));
    EXPECT_NE(report.find("\"mismatch\": {\"frame\": 3, \"line\": " + std::to_string(editedLine) +
                          ", \"recorded\": \"" + lower(recorded) + "\", \"received\": \"" +
                          lower(received) + "\"}"),
              std::string::npos)
        << report;
    // The two writes before the edited one were still answered.
    EXPECT_EQ(ReportNumber(report, "answered"), 2);
    const std::string err = ReadWhole(replayDir.File("radio.err"));
    EXPECT_NE(err.find("host frame 3 (trace line " + std::to_string(editedLine) +
                       ") differs from the recording\n  recorded: " + lower(recorded) +
                       "\n  received: " + lower(received) + "\n"),
              std::string::npos)
        << err;
}

} // namespace
