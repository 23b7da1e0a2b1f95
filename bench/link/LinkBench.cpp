// The link on the real port component: what a silent wait costs in processor
// time, and how fast the host turns a reply into its next request, measured by
// the virtual radio on the other end of a pseudo-terminal.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "link/Comm.h"
#include "qt/PortMap.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// The number only has to be the same in the settings entry and in the lookup that TBench makes
// from it.
constexpr int RadioCom = 7;
// The single exchange that both hosts repeat: this request, answered by the reply or by the
// negative reply. Turnaround goes on only after the former.
constexpr int FileFormatRequest = 35;
constexpr int FileFormatReply = 36;
constexpr int QueryNegativeReply = 51;

// User and system time of all threads of this process. The virtual radio is a separate process and
// is not counted. Only the difference of two readings is of use.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Both hosts build their messages here, so they send the same request and wait for the same two
// replies.
TLinkMessage Framed(int id) {
    TLinkMessage message;
    BuildMessage(message, id, true);
    return message;
}

// A link on COM7, bound to `device` through a private settings file.
struct TBench {
    explicit TBench(const QString& device)
        : settings(directory.filePath(QStringLiteral("brantwick.ini"))) {
        // The entry must be written before the lookup two lines down, which reads Ports/COM7 back
        // to find the device.
        settings.SetValue(QStringLiteral("Ports/COM%1").arg(RadioCom), device);
        InitCommLink(link, pump);
        port.SetPort(TSettingsPortDirectory(settings).ComPort(RadioCom));
    }
    // On failure the link was not opened, and the callers then skip the exchange and CloseLink as
    // well.
    bool Open() {
        std::string error;
        if (!OpenLink(link, port, error)) {
            std::fprintf(stderr, "open: %s\n", error.c_str());
            return false;
        }
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        // The link is set to 19200 before the change to 115200 is sent. A pseudo-terminal passes
        // bytes on without regard to the baud rate, so neither figure paces the exchanges.
        SetLinkBaud(link, 19200);
        SendBaudChange(link, 115200);
        return true;
    }

    // Declared before the settings because their file path is built from it. Members are destroyed
    // in reverse order, so the directory also outlasts the settings file in it.
    QTemporaryDir directory;
    TSettings settings;
    TQtPortComponent port;
    TQtMessagePump pump;
    TCommLink link;
};

// (a) A wait for a radio that never answers.
bool SilentWait(int ticks) {
    // This process keeps the master end open and neither reads nor writes it, so the link opens a
    // working device that stays silent.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    // The calls run in this order and stop at the first failure. The other end cannot be opened
    // before it has been unlocked.
    if (master < 0 || ::grantpt(master) || ::unlockpt(master) ||
        ::ptsname_r(master, name, sizeof name)) {
        std::perror("pseudo-terminal");
        return false;
    }
    // Stays false when the link does not open or the watchdog is refused, so a wait that never
    // took place counts as a failure.
    bool met = false;
    {
        // The inner block destroys the bench before the master is closed; the other way round, the
        // port would see a hang-up while still open.
        TBench bench{QString::fromLatin1(name)};
        if (bench.Open() && AddWatchdog(bench.link, ticks)) {
            uint8_t which = 0;
            // The processor readings are taken outside the two clock readings, so the share can
            // come out slightly too high but not too low.
            const double cpuBefore = CpuSeconds();
            const Clock::time_point start = Clock::now();
            ReceiveOneOf(bench.link, Framed(FileFormatReply), ReplyLength(FileFormatReply, true),
                         false, Framed(QueryNegativeReply), ReplyLength(QueryNegativeReply, true),
                         which);
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = CpuSeconds() - cpuBefore;
            const double share = 100.0 * cpu / wall;
            // The result is tested too, since a receive that returned early for some other reason
            // would say nothing about the cost of waiting. As for the share, 0.05 s of processor
            // time in a 10 s wait is 0.5 %.
            met = share < 2.0 && LinkResult(bench.link) == lrNoResponse;
            std::printf("silent wait: %d ticks, result %d, wall %.3f s, cpu %.4f s = %.3f %% of a "
                        "core (goal < 2 %%) %s\n",
                        ticks, LinkResult(bench.link), wall, cpu, share, met ? "met" : "MISSED");
            CloseLink(bench.link);
        }
    }
    ::close(master);
    return met;
}

// A pid of -1 or an empty device means the radio did not start. Both must be checked: if the
// program cannot be run, the fork has still given a valid pid.
struct TRadio {
    pid_t pid = -1;
    std::string device;
};

TRadio StartRadio(const std::string& program, const std::string& report) {
    TRadio radio;
    // Becomes the radio's standard output. The first line it prints is taken as the name of the
    // device to open.
    int out[2];
    if (::pipe(out) != 0)
        return radio;
    radio.pid = ::fork();
    if (radio.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(program.c_str(), program.c_str(), "--report", report.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    // Blocks until the radio has printed its line. This process has closed its own write end, so a
    // radio that dies first, or the exit with 127 after a failed exec, ends the input and leaves
    // the device empty.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        radio.device.push_back(c);
    ::close(out[0]);
    return radio;
}

// The number after `"key": ` in the report's turnaround object, or -1.
long long ReportNumber(const std::string& json, const std::string& key) {
    // Searching from this object on keeps a key of the same name earlier in the report from being
    // taken.
    const size_t object = json.find("\"turnaround_us\"");
    if (object == std::string::npos)
        return -1;
    const size_t at = json.find("\"" + key + "\":", object);
    if (at == std::string::npos)
        return -1;
    // Skips the key, its two quotes and the colon: nine characters for "median". atoll passes over
    // the blank that follows.
    return std::atoll(json.c_str() + at + key.size() + 3);
}

// The same exchanges by a host of plain poll, read and write, without Qt or
// the link: what the machine itself allows, to read the link's figures against.
int PlainHost(const std::string& device, int exchanges) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Raw mode, because a terminal by default echoes input, translates line ends and holds bytes
    // back until a line is complete, which would spoil binary frames.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    // Encoded once, outside the loop, so that the work is not part of the turnaround the radio
    // measures.
    const TLinkFrame request = EncodeFrame(Framed(FileFormatRequest));
    int answered = 0;
    // The counter is also the result: each break leaves it at the number of exchanges that were
    // completed.
    for (; answered < exchanges; ++answered) {
        if (::write(fd, request.Bytes, static_cast<size_t>(request.Count)) != request.Count)
            break;
        uint8_t which = 0;
        // A new decoder for each exchange, so nothing of an earlier frame is carried over. Either
        // reply ends the wait, and which one it was is not looked at here.
        FrameDecoder decoder(Framed(FileFormatReply), ReplyLength(FileFormatReply, true),
                             Framed(QueryNegativeReply), ReplyLength(QueryNegativeReply, true),
                             &which);
        bool accepted = false;
        while (!accepted) {
            pollfd in{fd, POLLIN, 0};
            // Two seconds without a byte end the inner loop only. `accepted` is then still false,
            // and the test below ends the run.
            if (::poll(&in, 1, 2000) <= 0)
                break;
            uint8_t buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n && !accepted; ++i)
                accepted = decoder.Feed(buffer[i]);
        }
        if (!accepted)
            break;
    }
    ::close(fd);
    return answered;
}

// -1 stands for a figure that is not in the report. ReadReport fills the members by position and
// Turnaround unpacks them by position, so their order must not change.
struct TTurnaround {
    long long count = -1, median = -1, p99 = -1, max = -1;
};

// A report that cannot be read gives an empty text and therefore -1 four times.
TTurnaround ReadReport(const std::string& report) {
    std::ifstream file(report);
    std::stringstream json;
    json << file.rdbuf();
    return {ReportNumber(json.str(), "count"), ReportNumber(json.str(), "median"),
            ReportNumber(json.str(), "p99"), ReportNumber(json.str(), "max")};
}

// Waits for the process to end, so callers that read the report afterwards do not read it while it
// is being written.
void StopRadio(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Prints a reference and gives no verdict. It returns silently if the radio does not start, which
// Turnaround has by then already reported for the same program.
void Baseline(const std::string& program, int exchanges) {
    QTemporaryDir directory;
    const std::string report = directory.filePath(QStringLiteral("report.json")).toStdString();
    const TRadio radio = StartRadio(program, report);
    if (radio.pid <= 0 || radio.device.empty())
        return;
    const int answered = PlainHost(radio.device, exchanges);
    StopRadio(radio.pid);
    const TTurnaround t = ReadReport(report);
    std::printf("plain poll/read/write host, same radio (reference): %d answered, turnaround "
                "median %lld us, p99 %lld us, max %lld us\n",
                answered, t.median, t.p99, t.max);
}

// (b) Request and reply exchanges with the virtual radio.
bool Turnaround(const std::string& program, int exchanges) {
    QTemporaryDir directory;
    const std::string report = directory.filePath(QStringLiteral("report.json")).toStdString();
    const TRadio radio = StartRadio(program, report);
    if (radio.pid <= 0 || radio.device.empty()) {
        std::fprintf(stderr, "virtual-radio did not start: %s\n", program.c_str());
        return false;
    }
    std::vector<double> roundTrips;
    int answered = 0;
    {
        // The bench is destroyed at the end of this block, before the radio on the other end of
        // the device is stopped.
        TBench bench{QString::fromStdString(radio.device)};
        if (bench.Open() && AddWatchdog(bench.link, QueryWatchdogTicks)) {
            // Reserved up front, because growing the list between two exchanges would count as
            // host time before the next request.
            roundTrips.reserve(static_cast<size_t>(exchanges));
            for (int i = 0; i < exchanges; ++i) {
                const Clock::time_point start = Clock::now();
                SendLinkMessage(bench.link, Framed(FileFormatRequest));
                uint8_t which = 0;
                ReceiveOneOf(bench.link, Framed(FileFormatReply),
                             ReplyLength(FileFormatReply, true), false, Framed(QueryNegativeReply),
                             ReplyLength(QueryNegativeReply, true), which);
                // A timeout, a link error or the negative reply ends the run. The exchange is not
                // counted, so the goal is missed.
                if (LinkResult(bench.link) != lrOk || which != 0)
                    break;
                ++answered;
                roundTrips.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            RemoveWatchdog(bench.link);
            CloseLink(bench.link);
        }
    }
    StopRadio(radio.pid);
    const auto [count, median, p99, max] = ReadReport(report);

    std::sort(roundTrips.begin(), roundTrips.end());
    // Cuts p times the count down to an index: 2000 round trips give index 1000 for the median and
    // 1980 for p99. The minimum keeps the index inside the list, and an empty list gives 0.
    auto rank = [&](double p) {
        return roundTrips.empty()
                   ? 0.0
                   : roundTrips[std::min(roundTrips.size() - 1,
                                         static_cast<size_t>(p * double(roundTrips.size())))];
    };
    std::printf("exchanges: %d of %d answered; host round trip (send to reply accepted) median "
                "%.0f us, p99 %.0f us\n",
                answered, exchanges, rank(0.5), rank(0.99));
    // The lower bounds matter: a figure missing from the report is -1 and would otherwise pass as
    // being under the limit.
    const bool met =
        answered == exchanges && count > 0 && median >= 0 && median < 200 && p99 >= 0 && p99 < 2000;
    std::printf("host turnaround (virtual radio: last reply byte to next request): count %lld, "
                "median %lld us (goal < 200), p99 %lld us (goal < 2000), max %lld us %s\n",
                count, median, p99, max, met ? "met" : "MISSED");
    return met;
}

int Usage() {
    std::fputs("Usage: link_bench [--radio PATH] [--exchanges N] [--wait-ticks T]\n"
               "N exchanges (default 2000) with the virtual radio at PATH over a\n"
               "pseudo-terminal, timed by the radio, then a silent wait of T ticks (default\n"
               "200; 0 leaves it out) and the processor time it takes.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::string radio = VIRTUAL_RADIO_PATH;
    int exchanges = 2000;
    int waitTicks = 200;
    if (!TBenchOptions()
             .Text("--radio", radio)
             .Number("--exchanges", exchanges)
             .Number("--wait-ticks", waitTicks)
             .Parse(argc, argv))
        return Usage();
    // Both results are stored before they are combined, so the silent wait is still measured after
    // the exchanges have missed their goal. A tick count of 0 or less counts as met.
    const bool turnaround = Turnaround(radio, exchanges);
    Baseline(radio, exchanges);
    const bool wait = waitTicks <= 0 || SilentWait(waitTicks);
    return turnaround && wait ? 0 : 1;
}
