#pragma once
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TForkedChild {
    pid_t Pid = -1;
    int ExitCode = -1; // -1 when it did not exit normally
};

// Runs body(index) in `count` forked processes that all wait until the last
// is forked, so they run at once, and waits for every one. A child's exit code
// is what body returns; an exception in it makes 99. Children leave with
// _exit: nothing of the parent's (its buffered output, its test results) is
// flushed twice. Make any file lock or open file a child uses in the child.
inline std::vector<TForkedChild> RunChildrenTogether(int count,
                                                     const std::function<int(int index)>& body) {
    int gate[2];
    if (::pipe(gate) != 0)
        return {};
    std::vector<TForkedChild> children;
    for (int index = 0; index < count; ++index) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) > 0) {
            }
            ::close(gate[0]);
            int code = 99;
            try {
                code = body(index);
            } catch (...) {
            }
            ::_exit(code);
        }
        children.push_back({pid, -1});
    }
    ::close(gate[0]);
    ::close(gate[1]); // every child's read ends: they start
    for (TForkedChild& child : children) {
        int status = 0;
        if (child.Pid > 0 && ::waitpid(child.Pid, &status, 0) == child.Pid && WIFEXITED(status))
            child.ExitCode = WEXITSTATUS(status);
    }
    return children;
}
