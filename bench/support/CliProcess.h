#pragma once
// brantwick-cli as the benchmarks start it: the password on stdin, stdout and
// stderr into files of the run's scratch directory, and the working files in
// its own TMPDIR, so that several at once never share one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// One run with its standard output read through a pipe as a pager would, and
// counted; its peak memory from wait4.
struct TPipedRun {
    double Wall = 0;       // seconds
    double PeakMb = 0;     // the child's largest resident set
    double CpuSeconds = 0; // the child's user and system time
    long long Bytes = 0;   // of standard output
    long long Lines = 0;
    int Status = -1; // exit code; -1 when a signal ended it or it never ran
    std::string Error;
};

// `cli arguments...` with stdin from /dev/null, stderr into a file of
// `scratch`, and `environment` (NAME=VALUE) over this program's.
inline TPipedRun RunCliPiped(const std::string& cli, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, const TTempDir& scratch) {
    TPipedRun run;
    std::vector<std::string> args{cli};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool overridden =
            std::any_of(environment.begin(), environment.end(), [&](const std::string& added) {
                const size_t name = added.find('=') + 1;
                return entry.compare(0, name, added, 0, name) == 0;
            });
        if (!overridden)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.Error = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    const std::string errFile = scratch.File("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed) {
        ::close(out[0]);
        run.Error = std::string("cannot start: ") + std::strerror(failed);
        return run;
    }
    static char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.Bytes += n;
        run.Lines += std::count(buffer, buffer + n, '\n');
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.Status != 0)
        run.Error = ReadFile(errFile).substr(0, 300);
    return run;
}
