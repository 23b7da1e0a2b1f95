// virtual-radio: the radio's side of the serial protocol on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/StandardStreams.h"
#include "tools/virtual-radio/RadioEngine.h"

namespace {

// The defaults quoted in this text are words only: ParseArguments sets nothing for an option that
// was not given, so the real defaults are the initial values of TRadioOptions. A change to either
// has to be carried to the other by hand.
const char* const Usage = R"(Usage: virtual-radio [options]

Plays a radio on a pseudo-terminal. The first line on stdout is the device to
open (the slave side); it stays usable when the host closes and reopens it.

Line and process:
  --link PATH             also make PATH a symlink to the device (an existing
                          symlink is replaced)
  --report FILE           write a JSON report at exit (also on SIGINT/SIGTERM):
                          frames and bytes each way, rate codes, images saved,
                          protocol violations, host turnaround latency
  --record-exchanges FILE write at exit every host frame as it arrived, in hex,
                          with the number of bytes the radio answered it with:
                          one line each, for a host that replays them
  --frame-times FILE      write at exit when each host frame arrived: one line
                          each, CLOCK_MONOTONIC nanoseconds and the message id
                          (-1 for a frame that was no known message)
  --save-dir DIR          save every image received: image1.bin (loader),
                          image2.bin (code) of a flash update; loader.bin and
                          page1.bin, page2.bin... of a DSP download
  --exit-after-end        exit after the end message (5) that completes an
                          update: the code image of a flash update, the pages
                          of a DSP download
  --mode auto|flash|dsp   kind of update to expect (default auto: a flash
                          update announces its code with 47, a DSP download
                          starts its pages with 1). Give it when a DSP loader
                          gets a wrong sum and holds repeated blocks.
  --baud-pacing, --pace   model the line rate (19200 at start, then as set by
                          message 42): every byte takes 10 bit times each way,
                          a reply starts when the request has fully arrived and
                          goes out byte by byte

Replay:
  --replay TRACE          answer as a radio once did: TRACE is a wire trace
                          (brantwick-wire.log; join a moved-aside .1 before
                          it), and each host write of its first process and
                          port is answered with the bytes the radio sent then,
                          at the rate of the trace. A host write that differs
                          is reported on stderr and in the report's "replay"
                          (frame, trace line, both byte strings); the radio
                          then drops the line and exits with status 1. After
                          the last recorded reply it exits. The faults apply
                          except those of the protocol (--silent-on,
                          --negative-on, --wrong-sum-at, --verify-fail-at,
                          --nak-announce), which are refused; the version
                          answers are the recording's.

Answers to the version queries (decimal numbers joined by dots):
  --file-format A.B       request 35, default 1.2
  --dsp A.B.C             request 30, default 1.2.3
  --controller A.B.C      request 28, default 2.0.1
  --hw-rev A.B.C          request 26, default 1.0.0
  --serial HEX            request 24, 16 hex digits, default 0A00FF1001020304
  --boot A.B              request 56, default 1.12
  --tpx A.B               request 58, default 3.4

Faults:
  --silent-on ID[,ID]     never answer these request ids (35, 47, 48, 11...)
  --negative-on ID[,ID]   answer these with the negative reply: 51 for the
                          queries, a plain 49 for the others
  --silent-after N        answer nothing after N frames received
  --hangup-after N        drop the line (close the pseudo-terminal) when frame N
                          arrives, unanswered, and exit
  --wrong-sum-at K        report a wrong sum for pair K (1-based) of every image
                          (each DSP page counts as one); once per image
  --verify-fail-at K[:ADDR]
                          answer pair K of every flash image with a verify
                          failure (49 and the hex address, default the pair's
                          offset in the image)
  --nak-announce          answer 47 and 1 with 49 instead of 8
  --noise N               N random bytes before every reply
  --seed S                seed of the noise (default 1)
  --echo                  echo every host byte, as a shared half-duplex line does
  --reply-delay-ms N      hold every reply N ms longer
  --adapter-latency-ms T  a USB adapter between radio and host: it passes the
                          radio's bytes on when 62 are buffered or when its
                          free-running T ms timer expires (the report's
                          "adapter" says how long replies were held, and what
                          ceil(R/T)*T - R predicts for round trips of R, with
                          --pace)
  --help                  this text
  --version               the version
)";

// The shortest sleep between paced releases, unless a reply ends sooner. At 19200 baud a byte of
// 10 bit times lasts about 520,833 ns, more than this, so each byte gets its own wake-up; at
// 115200 it lasts about 86,806 ns and bytes leave in small groups.
constexpr TRadioTime MinPaceSleepNs = 500'000;

// The handler only sets this flag, because little else is allowed inside a signal handler. The
// main loop tests it before each round, so the reports are still written after SIGINT or SIGTERM.
volatile sig_atomic_t g_Stop = 0;
void OnSignal(int) {
    g_Stop = 1;
}

// Monotonic time, so setting the wall clock cannot disturb pacing or latency figures. Every
// schedule in LineWriter and the poll timeout in main use this clock, and its values must not be
// mixed with wall-clock times.
TRadioTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<TRadioTime>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Exit status 2 marks a usage or setup failure, apart from the 1 that main returns for a replay
// mismatch. Being noreturn lets callers go on without an else after a failed check.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "virtual-radio: %s\n", text.c_str());
    std::exit(2);
}

// Succeeds only if the whole text is one decimal number: "12x" stops strtoll at the x, so *end is
// not the terminator, and a number too large for long long sets errno. errno is cleared first
// because strtoll leaves it alone on success. Empty text is refused up front, since strtoll would
// report it as 0 with nothing left over.
bool ParseInt(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

long long NeedInt(const std::string& option, const std::string& text, long long min) {
    long long value = 0;
    if (!ParseInt(text, value) || value < min)
        Fail(option + " wants a whole number of at least " + std::to_string(min) + ", not '" +
             text + "'");
    return value;
}

void ParseVersion(const std::string& option, const std::string& text, uint8_t* out, int parts) {
    size_t start = 0;
    for (int i = 0; i < parts; ++i) {
        const size_t dot = text.find('.', start);
        const bool last = i == parts - 1;
        // A dot must follow every part except the last. With two parts wanted, "1" fails at i = 0
        // for the missing dot and "1.2.3" fails at i = 1 for the extra one.
        if (last != (dot == std::string::npos))
            Fail(option + " wants " + std::to_string(parts) + " numbers joined by dots");
        long long value = 0;
        if (!ParseInt(text.substr(start, last ? std::string::npos : dot - start), value) ||
            value < 0 || value > 255)
            Fail(option + ": each number must be 0 to 255");
        out[i] = static_cast<uint8_t>(value);
        // After the last part dot is npos and this sum wraps to 0, which does no harm because the
        // loop ends there.
        start = dot + 1;
    }
}

std::set<int> ParseIds(const std::string& option, const std::string& text) {
    std::set<int> ids;
    size_t start = 0;
    // The test is <= so that an empty piece is still looked at: "35," or an empty text hands
    // NeedInt an empty string, which ends the program rather than being ignored. After the last
    // piece comma equals the size, so start becomes size + 1 and the loop stops. Repeated ids
    // merge in the set.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const long long id = NeedInt(option, text.substr(start, comma - start), 0);
        if (id > 59)
            Fail(option + ": message ids run from 0 to 59");
        ids.insert(static_cast<int>(id));
        start = comma + 1;
    }
    return ids;
}

// What the command line asked for. Radio goes to the engine; the strings are paths handled in this
// file, and an empty one means the option was not given and its feature is off.
struct TSettings {
    TRadioOptions Radio;
    std::string Link;
    std::string Report;
    std::string Exchanges;
    std::string FrameTimes;
    std::string Replay;
};

std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Room for the longest piece, a space, two digits and the terminator. Only the first byte goes
    // without the space, as text is still empty then.
    char hex[4];
    for (const uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", b);
        text += hex;
    }
    return text.empty() ? "(nothing)" : text;
}

// Runs after all arguments are parsed, so the conflict check below does not depend on the order of
// the options. A K given for the sum and verify faults is at least 1, so comparing with 0 catches
// every one given.
void LoadReplay(TSettings& settings) {
    TRadioOptions& r = settings.Radio;
    if (!r.SilentOn.empty() || !r.NegativeOn.empty() || r.WrongSumAt != 0 || r.VerifyFailAt != 0 ||
        r.NakAnnounce)
        Fail("--replay answers what was recorded: --silent-on, --negative-on, --wrong-sum-at, "
             "--verify-fail-at and --nak-announce do not apply");
    std::ifstream in(settings.Replay, std::ios::binary);
    if (!in)
        Fail(settings.Replay + ": " + std::strerror(errno));
    TReplayScript script = ReadReplayScript(in);
    // A script without steps would leave nothing to answer from, so it is refused before a
    // pseudo-terminal is made.
    if (script.Steps.empty())
        Fail(settings.Replay + ": no host write in this trace");
    std::fprintf(stderr, "virtual-radio: replaying %zu host writes of process %s on %s\n",
                 script.Steps.size(), script.Process.c_str(), script.Port.c_str());
    r.Replaying = true;
    // The steps are moved out, not copied, so this must stay after the message above that prints
    // their number.
    r.Replay = std::move(script.Steps);
}

TSettings ParseArguments(int argc, char** argv) {
    TSettings settings;
    TRadioOptions& r = settings.Radio;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument and advances i, so the loop's own ++i then lands on the next
        // option. Each call consumes one argument: a branch that needs its value twice must keep
        // it in a variable, as --mode and --verify-fail-at do. The value is not inspected here, so
        // one that begins with dashes is taken as it stands.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(option + " needs a value");
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (option == "--version") {
            std::printf("virtual-radio %s\n", BRANTWICK_VERSION);
            std::exit(0);
        } else if (option == "--replay") {
            settings.Replay = value();
        } else if (option == "--link") {
            settings.Link = value();
        } else if (option == "--report") {
            settings.Report = value();
        } else if (option == "--record-exchanges") {
            settings.Exchanges = value();
            r.RecordExchanges = true;
        } else if (option == "--frame-times") {
            settings.FrameTimes = value();
            r.RecordFrameTimes = true;
        } else if (option == "--save-dir") {
            r.SaveDir = value();
        } else if (option == "--exit-after-end") {
            r.ExitAfterEnd = true;
        } else if (option == "--mode") {
            const std::string mode = value();
            if (mode == "auto")
                r.Mode = TRadioOptions::TMode::Auto;
            else if (mode == "flash")
                r.Mode = TRadioOptions::TMode::Flash;
            else if (mode == "dsp")
                r.Mode = TRadioOptions::TMode::Dsp;
            else
                Fail("--mode is auto, flash or dsp");
        } else if (option == "--baud-pacing" || option == "--pace") {
            r.Pacing = true;
        } else if (option == "--file-format") {
            ParseVersion(option, value(), r.FileFormat, 2);
        } else if (option == "--dsp") {
            ParseVersion(option, value(), r.DspVersion, 3);
        } else if (option == "--controller") {
            ParseVersion(option, value(), r.Controller, 3);
        } else if (option == "--hw-rev") {
            ParseVersion(option, value(), r.HardwareRevision, 3);
        } else if (option == "--boot") {
            ParseVersion(option, value(), r.BootLoad, 2);
        } else if (option == "--tpx") {
            ParseVersion(option, value(), r.Tpx, 2);
        } else if (option == "--serial") {
            const std::string hex = value();
            // With exactly 16 hex digits assured, the stoul calls below cannot throw and every
            // substr is a full pair: k = 1 takes digits 2 and 3 and fills SerialNumber[1].
            if (hex.size() != 16 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                Fail("--serial wants 16 hexadecimal digits");
            for (int k = 0; k < 8; ++k)
                r.SerialNumber[k] =
                    static_cast<uint8_t>(std::stoul(hex.substr(2 * k, 2), nullptr, 16));
        } else if (option == "--silent-on") {
            r.SilentOn = ParseIds(option, value());
        } else if (option == "--negative-on") {
            r.NegativeOn = ParseIds(option, value());
        } else if (option == "--silent-after") {
            r.SilentAfter = NeedInt(option, value(), 0);
        } else if (option == "--hangup-after") {
            r.HangupAfter = NeedInt(option, value(), 1);
        } else if (option == "--wrong-sum-at") {
            r.WrongSumAt = static_cast<int>(NeedInt(option, value(), 1));
        } else if (option == "--verify-fail-at") {
            const std::string text = value();
            // Without a colon this is npos, and substr(0, npos) is the whole text, so "3" and
            // "3:0x1F00" both give pair 3. The second also sets the address to 0x1F00.
            const size_t colon = text.find(':');
            r.VerifyFailAt = static_cast<int>(NeedInt(option, text.substr(0, colon), 1));
            if (colon != std::string::npos) {
                std::string hex = text.substr(colon + 1);
                if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0)
                    hex = hex.substr(2);
                // At most 8 digits, so the value fits the 32-bit address and stoul cannot throw.
                // The prefix has been cut off already, because the x would fail the digit check.
                if (hex.empty() || hex.size() > 8 ||
                    hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    Fail("--verify-fail-at: the address is up to 8 hexadecimal digits");
                r.VerifyAddress = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
                // A separate flag, because 0 is an address the user may ask for and so cannot
                // stand for "not given".
                r.VerifyAddressGiven = true;
            }
        } else if (option == "--nak-announce") {
            r.NakAnnounce = true;
        } else if (option == "--noise") {
            r.Noise = static_cast<int>(NeedInt(option, value(), 0));
        } else if (option == "--seed") {
            r.Seed = static_cast<uint32_t>(NeedInt(option, value(), 0));
        } else if (option == "--echo") {
            r.Echo = true;
        } else if (option == "--reply-delay-ms") {
            r.ReplyDelayNs = NeedInt(option, value(), 0) * 1'000'000LL;
        } else if (option == "--adapter-latency-ms") {
            r.AdapterLatencyNs = NeedInt(option, value(), 1) * 1'000'000LL;
        } else {
            Fail("unknown option " + option + " (see --help)");
        }
    }
    return settings;
}

void WriteReport(const std::string& path, const RadioEngine& engine) {
    if (path.empty())
        return;
    // Written aside and renamed, so a reader never sees half a report.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "virtual-radio: %s: %s\n", temporary.c_str(), std::strerror(errno));
        return;
    }
    const std::string json = engine.ReportJson();
    // The result is kept rather than acted on at once, so that the file is closed whether or not
    // the write was complete. The condition below runs fclose first, which also flushes, and
    // renames only if both went well; after a failure an earlier report at path stays as it was.
    const bool ok = std::fwrite(json.data(), 1, json.size(), file) == json.size();
    if (std::fclose(file) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "virtual-radio: %s: %s\n", path.c_str(), std::strerror(errno));
}

void WriteExchanges(const std::string& path, const RadioEngine& engine) {
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "virtual-radio: %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    for (const TRadioExchange& exchange : engine.Exchanges()) {
        for (const uint8_t byte : exchange.Request)
            std::fprintf(file, "%02x", byte);
        // The request is one unbroken run of hex digits, then a space and the count. A three-byte
        // frame 7f 01 02 answered with 6 bytes gives "7f0102 6"; an unanswered one ends in 0.
        std::fprintf(file, " %zu\n", exchange.ReplyBytes);
    }
    if (std::fclose(file) != 0)
        std::fprintf(stderr, "virtual-radio: %s: %s\n", path.c_str(), std::strerror(errno));
}

void WriteFrameTimes(const std::string& path, const RadioEngine& engine) {
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "virtual-radio: %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    for (const TFrameArrival& arrival : engine.FrameArrivals())
        std::fprintf(file, "%lld %d\n", static_cast<long long>(arrival.At), arrival.Id);
    if (std::fclose(file) != 0)
        std::fprintf(stderr, "virtual-radio: %s: %s\n", path.c_str(), std::strerror(errno));
}

// Without raw mode the terminal layer would work on the bytes: echo them, hold input until a line
// end, translate carriage returns and turn some values into signals. Frames are binary and must
// pass unchanged. If the settings cannot be read, the descriptor is left as it is.
void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
}

// What the radio has to say, released onto the line on schedule, and through
// the adapter when there is one.
class LineWriter {
  public:
    LineWriter(RadioEngine& engine, bool paced, TRadioTime adapterPeriod, TRadioTime epoch)
        : m_Engine(engine), m_Paced(paced), m_AdapterPeriod(adapterPeriod), m_Epoch(epoch) {}

    // Outputs leave in the order queued. Empty ones must be dropped: on a paced line Release would
    // read the first byte of an output that has none, and its count of bytes left would wrap
    // around.
    void Queue(std::vector<TRadioOutput> outputs) {
        for (TRadioOutput& out : outputs)
            if (!out.Bytes.empty())
                m_Queue.push_back({std::move(out), 0});
    }

    // True when no byte is left at any stage: the radio's queue, the adapter or the ready buffer.
    // main waits for this before a finished engine may end the program, so the last reply is not
    // cut off.
    bool Idle() const { return m_Queue.empty() && m_Ready.empty() && m_Adapter.empty(); }
    bool HasReady() const { return !m_Ready.empty(); }

    // Moves the bytes whose time has come to the ready buffer; returns when
    // to come back, or -1.
    TRadioTime Release(TRadioTime now) {
        // The line goes first, so that bytes leaving the radio now are already in the adapter when
        // its timer is checked in the next call.
        const TRadioTime line = ReleaseFromLine(now);
        const TRadioTime adapter = ReleaseFromAdapter(now);
        // A negative time means that stage has nothing scheduled. The larger of the two is then
        // the other stage's time, or -1 if both are idle; the plain minimum would let -1 hide a
        // real deadline.
        if (line < 0 || adapter < 0)
            return std::max(line, adapter);
        return std::min(line, adapter);
    }

    // Moves the radio's bytes whose wire time has come on toward the host.
    TRadioTime ReleaseFromLine(TRadioTime now) {
        // Handles every byte that is due, so a late wake-up catches up in one call. When paced,
        // each byte's due time comes from the previous byte's due time and not from now, so
        // lateness does not add up over a reply.
        while (!m_Queue.empty()) {
            TPending& head = m_Queue.front();
            if (m_Paced) {
                // A byte reaches the host at the end of its wire time.
                const TRadioTime due =
                    std::max(head.Out.NotBefore, m_LineFree) + head.Out.ByteTimeNs;
                if (due > now) {
                    // Fast lines go out in chunks of about half a millisecond (a
                    // wake-up per byte costs more than the byte on a busy machine),
                    // but the last byte of a reply leaves on time.
                    const TRadioTime last =
                        due + static_cast<TRadioTime>(head.Out.Bytes.size() - head.Position - 1) *
                                  head.Out.ByteTimeNs;
                    // At 115200 baud with many bytes left, the next would be due within 86,806 ns,
                    // but the wake-up is set 500,000 ns away and then finds five bytes due, the
                    // fifth at about 434,028 ns. If the reply ends before that, last is the
                    // smaller value and wins. The outer max keeps the result from falling before
                    // due on slow lines.
                    return std::min(last, std::max(due, now + MinPaceSleepNs));
                }
                m_LineFree = due;
                Emit(head, due);
            } else {
                if (head.Out.NotBefore > now)
                    return head.Out.NotBefore;
                while (head.Position < head.Out.Bytes.size())
                    Emit(head, now);
            }
            if (head.Position == head.Out.Bytes.size()) {
                // m_Released has just counted this reply's last byte, so it is the reply's end
                // position in the whole stream. Write compares it with m_Written; the two agree
                // because bytes keep their order through the adapter and the ready buffer.
                if (head.Out.IsReply)
                    m_ReplyEnds.push_back(m_Released);
                m_Queue.pop_front();
            }
        }
        return -1;
    }

    // Returns false when the line is gone.
    bool Write(int fd) {
        while (!m_Ready.empty()) {
            const ssize_t n = ::write(fd, m_Ready.data(), m_Ready.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // A full terminal buffer is not a failure: the unsent bytes stay in m_Ready and
                // main then polls for POLLOUT as well. Any other error means the line is gone.
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            const TRadioTime now = Now();
            m_Ready.erase(m_Ready.begin(), m_Ready.begin() + n);
            m_Written += static_cast<size_t>(n);
            m_Engine.BytesSent(static_cast<size_t>(n));
            // One write may finish several replies or only part of one. With replies ending at
            // positions 6 and 14, a first write of 10 bytes reports the first as delivered and
            // leaves the second for a later write.
            while (!m_ReplyEnds.empty() && m_ReplyEnds.front() <= m_Written) {
                m_Engine.ReplyDelivered(now);
                m_ReplyEnds.pop_front();
            }
        }
        return true;
    }

  private:
    struct TPending {
        TRadioOutput Out;
        size_t Position;
    };
    // A byte waiting in the adapter. Arrived is when it left the radio and decides which timer
    // expiry takes it; EndsReply and RequestStart let PassOn measure how long a whole reply was
    // held.
    struct THeld {
        uint8_t Byte;
        TRadioTime Arrived;
        bool EndsReply;
        TRadioTime RequestStart;
    };

    // The next byte of `head` has left the radio at `at`.
    void Emit(TPending& head, TRadioTime at) {
        const uint8_t byte = head.Out.Bytes[head.Position++];
        ++m_Released;
        // Without an adapter the byte is ready at once and m_Adapter stays empty.
        // ReleaseFromAdapter relies on that: it returns before dividing by the period.
        if (m_AdapterPeriod <= 0) {
            m_Ready.push_back(byte);
            return;
        }
        const bool endsReply = head.Out.IsReply && head.Position == head.Out.Bytes.size();
        m_Adapter.push_back({byte, at, endsReply, head.Out.RequestStart});
        // A full packet does not wait for the timer. Bytes arrive in time order, so passing on
        // everything up to this byte's arrival empties the adapter.
        if (m_Adapter.size() >= static_cast<size_t>(AdapterPacketBytes))
            PassOn(at, at);
    }

    // At each expiry of its timer the adapter passes on all it holds.
    TRadioTime ReleaseFromAdapter(TRadioTime now) {
        if (m_Adapter.empty())
            return -1;
        // The integer division rounds down to the latest expiry at or before now. With a 16 ms
        // period and now 50 ms after the epoch that is 48 ms, so a byte that arrived at 48 goes
        // out and one that arrived at 49 stays. The epoch is fixed, so arriving bytes do not
        // restart the timer.
        const TRadioTime lastExpiry = m_Epoch + (now - m_Epoch) / m_AdapterPeriod * m_AdapterPeriod;
        PassOn(lastExpiry, lastExpiry);
        if (m_Adapter.empty())
            return -1;
        const TRadioTime since = m_Adapter.front().Arrived - m_Epoch;
        // The first expiry after the oldest byte still held: arrived at 49 ms with a 16 ms period,
        // 49 / 16 + 1 is 4, so it is due at 64 ms. What is left arrived after lastExpiry, so this
        // time is later than now.
        return m_Epoch + (since / m_AdapterPeriod + 1) * m_AdapterPeriod;
    }

    // Hands on, at `when`, the bytes that had arrived by `upTo`.
    void PassOn(TRadioTime when, TRadioTime upTo) {
        size_t count = 0;
        for (; count < m_Adapter.size() && m_Adapter[count].Arrived <= upTo; ++count) {
            const THeld& held = m_Adapter[count];
            m_Ready.push_back(held.Byte);
            // Only the last byte of a reply is measured, and only with pacing: without it Arrived
            // is merely the moment of release and says nothing about wire time.
            if (!held.EndsReply || !m_Paced)
                continue;
            // A round trip that starts as the adapter hands on the last reply
            // ends on the first expiry after its wire time R.
            const TRadioTime trip = held.Arrived - held.RequestStart;
            // The trip rounded up to whole periods. With a 16 ms period and a trip of 20 ms this
            // is 32 ms, so the engine is told a predicted hold of 12 ms next to the one that
            // really happened.
            const TRadioTime rounded =
                (trip + m_AdapterPeriod - 1) / m_AdapterPeriod * m_AdapterPeriod;
            m_Engine.AdapterHeld(when - held.Arrived, rounded - trip);
        }
        m_Adapter.erase(m_Adapter.begin(), m_Adapter.begin() + static_cast<std::ptrdiff_t>(count));
    }

    RadioEngine& m_Engine;
    bool m_Paced;
    TRadioTime m_AdapterPeriod;
    TRadioTime m_Epoch; // the adapter's timer runs free from here
    std::deque<THeld> m_Adapter;
    std::deque<TPending> m_Queue;
    std::vector<uint8_t> m_Ready;
    std::deque<size_t> m_ReplyEnds; // positions in the byte stream where replies end
    // Bytes that have left the radio, counted from the start of the run; m_Written counts those
    // the terminal has accepted. Neither is reset, since m_ReplyEnds holds absolute positions.
    size_t m_Released = 0;
    size_t m_Written = 0;
    // When the wire finished its last byte. A later output starts at this time or at its own
    // NotBefore, whichever is later, so two replies do not overlap on the line.
    TRadioTime m_LineFree = 0;
};

} // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    TSettings parsed = ParseArguments(argc, argv);
    if (!parsed.Replay.empty())
        LoadReplay(parsed);
    const TSettings& settings = parsed;
    // Paced replies sleep until a byte's wire time; the kernel's default
    // timer slack (50 us) would add to every one of them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        Fail(std::string("cannot make a pseudo-terminal: ") + std::strerror(errno));
    const char* name = ptsname(master);
    if (name == nullptr)
        Fail(std::string("ptsname: ") + std::strerror(errno));
    // Copied, because ptsname returns a pointer to storage that a later call may overwrite, and
    // the path is needed again at the very end.
    const std::string slavePath = name;
    // Held open so that the line settings survive the host's close and reopen
    // and the master never sees a hang-up between sessions.
    int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0)
        Fail(slavePath + ": " + std::strerror(errno));
    MakeRaw(master);
    MakeRaw(slave);
    // With a blocking master, a host that stops reading would stall the loop inside write, and
    // neither signals nor later deadlines would be looked at.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!settings.Link.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a dangling symlink from an earlier run is found and
        // replaced, while a regular file or a device under that name is refused.
        if (lstat(settings.Link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                Fail(settings.Link + " exists and is not a symlink; not replacing it");
            ::unlink(settings.Link.c_str());
        }
        if (symlink(slavePath.c_str(), settings.Link.c_str()) != 0)
            Fail(settings.Link + ": " + std::strerror(errno));
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Signals arrive only inside ppoll, so none slips between the check and the wait.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    // waiting is the mask from before the block. Both signals are taken out of it explicitly,
    // because they may have been blocked already by whoever started the program, and ppoll would
    // then not be interrupted by them.
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);

    // Printed only once the device is raw and the link exists, so a caller may open either as soon
    // as it has read the line. The flush matters when stdout is a pipe, where the line would
    // otherwise sit in the buffer.
    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);

    RadioEngine engine(settings.Radio);
    // The writer keeps a reference to the engine, so the engine has to be declared first. The time
    // passed here is the epoch of the adapter's timer.
    LineWriter writer(engine, settings.Radio.Pacing, settings.Radio.AdapterLatencyNs, Now());
    bool hungUp = false;
    uint8_t buffer[4096];

    // Each round first releases and writes what is due, then sleeps until the next deadline, host
    // input or room to write. What Feed returns is only queued; it goes out at the top of the next
    // round.
    while (!g_Stop) {
        const TRadioTime due = writer.Release(Now());
        if (!writer.Write(master))
            break;
        if (engine.Finished() && writer.Idle())
            break;

        pollfd fd{master, POLLIN, 0};
        if (writer.HasReady())
            fd.events |= POLLOUT;
        timespec timeout{};
        // Stays null when nothing is scheduled, and ppoll then waits without limit for the host or
        // a signal.
        timespec* wait = nullptr;
        if (due >= 0) {
            // The deadline may have passed since Release worked it out. A negative timeout would
            // make ppoll fail with EINVAL, so it is held at 0, which polls once and returns at
            // once.
            const TRadioTime left = std::max<TRadioTime>(0, due - Now());
            timeout.tv_sec = left / 1'000'000'000LL;
            timeout.tv_nsec = left % 1'000'000'000LL;
            wait = &timeout;
        }
        const int ready = ppoll(&fd, 1, wait, &waiting);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Fail(std::string("ppoll: ") + std::strerror(errno));
        }
        // A timeout or mere room to write brings no input; going back to the top lets Release and
        // Write do the work.
        if (ready == 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            writer.Queue(engine.Feed(buffer, static_cast<size_t>(n), Now()));
            // Leaving here skips the next Write, so the frame that triggers the hang-up goes
            // unanswered even if output was queued.
            if (engine.HangupDue()) {
                hungUp = true;
                break;
            }
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EIO: nobody has the device open; wait for the next opener.
            const timespec pause{0, 20'000'000};
            // A hung-up terminal makes ppoll return immediately each time, so without this 20 ms
            // pause the loop would use a whole processor while it waits.
            nanosleep(&pause, nullptr);
        }
    }

    // Closing both ends is what the host sees as the line dropping.
    ::close(slave);
    ::close(master);
    const TReplayMismatch* mismatch = engine.ReplayMismatch();
    if (mismatch != nullptr) {
        // A Line of 0 or less stands for a host frame that came after the last recorded one, so
        // there is no trace line to name.
        const std::string where = mismatch->Line > 0
                                      ? "trace line " + std::to_string(mismatch->Line)
                                      : std::string("past the end of the trace");
        std::fprintf(stderr,
                     "virtual-radio: host frame %lld (%s) differs from the recording\n"
                     "  recorded: %s\n"
                     "  received: %s\n",
                     static_cast<long long>(mismatch->Frame), where.c_str(),
                     HexText(mismatch->Recorded).c_str(), HexText(mismatch->Received).c_str());
    } else if (hungUp)
        std::fprintf(stderr, "virtual-radio: hung up after frame %lld\n",
                     static_cast<long long>(engine.FramesReceived()));
    WriteExchanges(settings.Exchanges, engine);
    WriteFrameTimes(settings.FrameTimes, engine);
    WriteReport(settings.Report, engine);
    if (!settings.Link.empty()) {
        char target[4096];
        const ssize_t length = readlink(settings.Link.c_str(), target, sizeof target - 1);
        // Removes the link only if it still points to this run's device, since another instance
        // may have put its own there meanwhile. readlink adds no terminator, so the length it
        // returns bounds the string.
        if (length > 0 && slavePath == std::string(target, static_cast<size_t>(length)))
            ::unlink(settings.Link.c_str());
    }
    // A replay mismatch gives 1; a finished update, a signal and a requested hang-up all give 0.
    return mismatch != nullptr ? 1 : 0;
}
