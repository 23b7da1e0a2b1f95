#pragma once
// brantwick-cli as the benchmarks start it: the password on stdin, stdout and
// stderr into files of the run's scratch directory, and the working files in
// its own TMPDIR, so that several at once never share one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

// The program named by $BRANTWICK_CLI, else the build tree's.
inline std::string DefaultCliPath() {
    if (const char* path = std::getenv("BRANTWICK_CLI"); path && *path)
        return path;
    return BRANTWICK_CLI_PATH;
}

struct TCliProcess {
    using TClock = std::chrono::steady_clock;

    pid_t Pid = -1;
    TClock::time_point Start{};
    TClock::time_point End{};
    int Status = -1; // exit code; -1 when a signal ended it or it never ran
    rusage Usage{};  // its own and its waited-for children's
    std::string Out; // files holding what it wrote
    std::string Err;

    double Wall() const { return std::chrono::duration<double>(End - Start).count(); }
    double CpuSeconds() const {
        auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        return seconds(Usage.ru_utime) + seconds(Usage.ru_stime);
    }
};

// Starts `cli arguments...` with `password` on its stdin and `environment`
// (NAME=VALUE) added to this program's; false (with the reason on stderr) when
// it could not be started.
inline bool StartCli(TCliProcess& process, const std::string& cli,
                     const std::vector<std::string>& arguments, const TTempDir& dir,
                     const std::string& password,
                     const std::vector<std::string>& environment = {}) {
    const std::string in = dir.File("password");
    std::ofstream(in) << password << "\n";
    process.Out = dir.File("cli.out");
    process.Err = dir.File("cli.err");
    std::filesystem::create_directories(dir.File("tmp"));

    std::vector<std::string> args{cli};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    const auto overridden = [&](const std::string& entry) {
        if (entry.rfind("TMPDIR=", 0) == 0)
            return true;
        for (const std::string& added : environment)
            if (entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            env.emplace_back(*e);
    env.push_back("TMPDIR=" + dir.File("tmp"));
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, process.Out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, process.Err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    process.Start = TCliProcess::TClock::now();
    const int failed =
        posix_spawn(&process.Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "cannot start %s: %s\n", cli.c_str(), std::strerror(failed));
        process.Pid = -1;
        process.End = process.Start;
        return false;
    }
    return true;
}

// Blocks until the process ends; its end time is taken as soon as it is seen.
inline void WaitForCli(TCliProcess& process) {
    if (process.Pid <= 0)
        return;
    int status = 0;
    while (wait4(process.Pid, &status, 0, &process.Usage) < 0 && errno == EINTR) {
    }
    process.End = TCliProcess::TClock::now();
    process.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    process.Pid = -1;
}
