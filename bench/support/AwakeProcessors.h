#pragma once
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Busy processes at idle priority, one per processor. They take no time from
// anything else, but keep the processors from sleeping, so that the time a
// sleeping processor (or a virtual machine's processor) needs to wake up stays
// out of a figure. Started before any thread exists.
class TAwakeProcessors {
  public:
    explicit TAwakeProcessors(bool on) {
        if (!on)
            return;
        const long count = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                sched_param none{};
                sched_setscheduler(0, SCHED_IDLE, &none);
                volatile unsigned long turns = 0;
                for (;;)
                    turns = turns + 1;
            }
            if (pid > 0)
                m_Pids.push_back(pid);
        }
    }
    ~TAwakeProcessors() {
        for (pid_t pid : m_Pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    TAwakeProcessors(const TAwakeProcessors&) = delete;
    TAwakeProcessors& operator=(const TAwakeProcessors&) = delete;

    bool On() const { return !m_Pids.empty(); }

  private:
    std::vector<pid_t> m_Pids;
};
