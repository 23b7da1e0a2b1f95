#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the radio leaves the line after an update's end message, as a
// restarting radio does, or stays until it is stopped.
enum TRadioEnd { reAfterUpdate, reWhenStopped };

// The virtual-radio program on a pseudo-terminal, reporting into `dir`.
class TRadioProcess {
  public:
    TRadioProcess(const std::string& program, const TTempDir& dir, std::vector<std::string> options,
                  TRadioEnd end = reAfterUpdate) {
        std::vector<std::string> args = {program, "--report", dir.File("report.json"), "--save-dir",
                                         dir.Path()};
        if (end == reAfterUpdate)
            args.push_back("--exit-after-end");
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The first line names the device.
        char c;
        pollfd fd{out[0], POLLIN, 0};
        while (m_Pid > 0 && poll(&fd, 1, 5000) == 1 && read(out[0], &c, 1) == 1 && c != '\n')
            Device += c;
        close(out[0]);
    }
    ~TRadioProcess() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            Wait(5000);
        }
    }
    TRadioProcess(const TRadioProcess&) = delete;
    TRadioProcess& operator=(const TRadioProcess&) = delete;

    // Exit status once the program has ended by itself.
    std::optional<int> Wait(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int status = 0;
        while (waitpid(m_Pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Exit status after SIGTERM.
    int Stop() {
        kill(m_Pid, SIGTERM);
        return Wait(5000).value_or(-1);
    }
    // Kills it as a crash would: its end of the line closes without a word.
    void Kill() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            Wait(5000);
        }
    }
    // Ends it now and waits for its report.
    void Terminate() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            Wait(5000);
        }
    }

    // The running program's process id; -1 once it has ended.
    pid_t Pid() const { return m_Pid; }

    std::string Device;

  private:
    pid_t m_Pid = -1;
};

// A whole number field of the report, or -1.
inline long long ReportNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return -1;
    return std::stoll(json.substr(at + key.size() + 4));
}
