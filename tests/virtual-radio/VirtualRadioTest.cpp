// The built program over a real pseudo-terminal, driven by a scripted host.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RadioProcess.h"
#include "tests/virtual-radio/RadioTestSupport.h"
#include "tools/virtual-radio/RadioFrames.h"

extern char** environ;

namespace {

using TBytes = std::vector<uint8_t>;
using TClock = std::chrono::steady_clock;

// Guards only: a working radio answers in milliseconds.
constexpr int GuardMs = 3000;

// The host's end of the line. It owns the descriptor, hence no copies, and keeps bytes read past
// one frame in m_Buffer so that the next Receive starts with them.
class THostPort {
  public:
    explicit THostPort(const std::string& device) { Open(device); }
    ~THostPort() { Close(); }
    THostPort(const THostPort&) = delete;
    THostPort& operator=(const THostPort&) = delete;

    void Open(const std::string& device) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        // O_NONBLOCK makes a full line show up in Send as EAGAIN instead of a blocked write.
        m_Fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (m_Fd >= 0 && tcgetattr(m_Fd, &tio) == 0) {
            // Raw mode turns off echo, line editing and newline translation, so binary bytes such
            // as 0x0A pass unchanged both ways.
            cfmakeraw(&tio);
            tcsetattr(m_Fd, TCSANOW, &tio);
        }
        tcflush(m_Fd, TCIOFLUSH);
    }
    void Close() {
        if (m_Fd >= 0)
            close(m_Fd);
        // Marks the port closed, so a later Close, such as the destructor's, does not close the
        // same number twice.
        m_Fd = -1;
    }
    bool IsOpen() const { return m_Fd >= 0; }

    size_t Send(const TBytes& wire) {
        size_t done = 0;
        while (done < wire.size()) {
            const ssize_t n = write(m_Fd, wire.data() + done, wire.size() - done);
            // A write may take only part of the wire, so the loop goes on from `done`. EAGAIN is
            // retried at once; another error ends the loop and the caller sees a count below
            // wire.size().
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (errno != EAGAIN)
                break;
        }
        return done;
    }
    size_t Send(int id, const TBytes& payload = {}) { return Send(HostWire(id, payload)); }

    // The next radio frame, or nothing within `ms`. BytesTaken counts every
    // byte read up to the frame's end.
    std::optional<TLinkMessage> Receive(int ms = GuardMs) {
        FrameDecoder decoder = FrameDecoder::AnyFrame();
        BytesTaken = 0;
        // One deadline for the whole call: bytes that trickle in without completing a frame do not
        // extend the wait.
        const auto end = TClock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // Bytes already read are decoded before waiting for more; otherwise a reply that
            // arrived together with the previous one would sit here until the timeout. Bytes of an
            // unfinished frame are used up even when the call returns nothing.
            while (m_Next < m_Buffer.size()) {
                ++BytesTaken;
                if (decoder.Feed(m_Buffer[m_Next++]))
                    return decoder.Message();
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
            if (left.count() < 0 || !Fill(static_cast<int>(left.count())))
                return std::nullopt;
        }
    }

    // Waits for bytes; false on timeout or a dropped line.
    bool Fill(int ms) {
        pollfd fd{m_Fd, POLLIN, 0};
        // A hang-up also makes poll return 1, so it gets past this check and is recognised by the
        // read below.
        if (poll(&fd, 1, ms) != 1)
            return false;
        uint8_t chunk[4096];
        const ssize_t n = read(m_Fd, chunk, sizeof chunk);
        if (n <= 0) {
            // End of file and EIO both mean the other end is gone. A timeout returns earlier and
            // leaves the flag as it was.
            LineDropped = n == 0 || errno == EIO;
            return false;
        }
        // Drops the part already decoded and moves m_Next back to the start, so the buffer does
        // not grow over a long session.
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + static_cast<long>(m_Next));
        m_Next = 0;
        m_Buffer.insert(m_Buffer.end(), chunk, chunk + n);
        return true;
    }

    size_t BytesTaken = 0;
    bool LineDropped = false;

  private:
    int m_Fd = -1;
    TBytes m_Buffer;
    size_t m_Next = 0;
};

// Sends one message and expects catalogue reply `id` with `payload`.
void Exchange(THostPort& host, int request, const TBytes& payload, int reply,
              const TBytes& replyPayload = {}) {
    // A failed ASSERT below leaves only this function, so the calling test carries on with its
    // next step.
    host.Send(request, payload);
    const auto message = host.Receive();
    ASSERT_TRUE(message.has_value()) << "no reply to message " << request;
    EXPECT_TRUE(IsReply(*message, reply, replyPayload)) << Describe(*message);
}

// One pair and its sum exchange; returns the sum the radio reported.
uint16_t SendPair(THostPort& host, const TBytes& first, const TBytes& second) {
    // The first block of a pair is merely acknowledged with 8; the reply to the second carries the
    // sum.
    Exchange(host, 48, first, 8);
    host.Send(48, second);
    const auto report = host.Receive();
    if (!report || report->Count != 4) {
        ADD_FAILURE() << "no sum report";
        return 0;
    }
    // The report has the high byte first, unlike the words being summed: 0x12, 0x34 reads as
    // 0x1234.
    const uint16_t sum = static_cast<uint16_t>(report->Bytes[2] * 256 + report->Bytes[3]);
    // The host answers 6 when the sum matches its own and 7 when it doesn't. Either way an 8 must
    // come back, so a wrong sum alone does not fail here and is left to the caller to judge.
    Exchange(host, sum == PairSumOf(first, second) ? 6 : 7, {}, 8);
    return sum;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(VirtualRadio, AnswersQueriesAcrossACloseAndReopen) {
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir,
                        {"--file-format", "3.4", "--dsp", "5.6.7", "--controller", "4.0.9",
                         "--hw-rev", "2.1.0", "--serial", "0A00FF1001020304", "--boot", "1.13",
                         "--tpx", "7.8", "--link", dir.File("port")},
                        reWhenStopped);
    ASSERT_FALSE(radio.Device.empty());
    // readlink adds no terminator; the zeroed array and the one byte held back provide it.
    char target[256] = {};
    ASSERT_GT(readlink(dir.File("port").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(radio.Device, target);

    const struct {
        const char* name;
        int request;
        int reply;
        TBytes payload;
    } rows[] = {
        {"file format", 35, 36, {3, 4}},
        {"DSP software", 30, 31, {5, 6, 7}},
        {"controller", 28, 29, {4, 0, 9}},
        {"hardware revision", 26, 27, {2, 1, 0}},
        {"serial number", 24, 25, {0x0A, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04}},
        {"boot load version", 56, 57, {1, 13}},
        {"TPX version", 58, 59, {7, 8}},
    };
    // The port closes at the end of each pass while the radio keeps running, so the second pass
    // shows that it outlives a host that goes away.
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        // Through the symlink, as the tool's port map would open it.
        THostPort host(dir.File("port"));
        ASSERT_TRUE(host.IsOpen());
        // Sent without waiting for a reply. One in each session gives the two codes in the
        // report's baud_codes.
        host.Send(42, {5});
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            Exchange(host, row.request, {}, row.reply, row.payload);
        }
    }
    EXPECT_EQ(radio.Stop(), 0);
    const std::string report = dir.ReadText("report.json");
    EXPECT_TRUE(Has(report, "\"baud_codes\": [5, 5]")) << report;
    // Two sessions of one message 42 and seven queries: 2 * (1 + 7) = 16.
    EXPECT_TRUE(Has(report, "\"frames_received\": 16")) << report;
    EXPECT_TRUE(Has(report, "\"violations\": []")) << report;
    // The link goes away with the radio.
    EXPECT_FALSE(dir.Exists("port"));
}

TEST(VirtualRadio, FlashUpdateEndsTheProgramAndSavesBothImages) {
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {}, reAfterUpdate);
    THostPort host(radio.Device);
    // Each block has its own seed, so a swapped, lost or repeated block changes the saved image.
    const std::vector<TBytes> loader = {BlockData(1), BlockData(2)};
    const std::vector<TBytes> code = {BlockData(3), BlockData(4), BlockData(5), BlockData(6)};

    host.Send(42, {5});
    for (const auto* image : {&loader, &code}) {
        Exchange(host, 47, {}, 8);
        for (size_t i = 0; i < image->size(); i += 2)
            EXPECT_EQ(SendPair(host, (*image)[i], (*image)[i + 1]),
                      PairSumOf((*image)[i], (*image)[i + 1]));
        // Closes the image and gets no Exchange, as no reply is awaited. After the second one the
        // program ends by itself.
        host.Send(5);
    }

    EXPECT_EQ(radio.Wait(GuardMs), std::optional<int>(0));
    EXPECT_EQ(dir.ReadBytes("image1.bin"), Concat({loader[0], loader[1]}));
    EXPECT_EQ(dir.ReadBytes("image2.bin"), Concat({code[0], code[1], code[2], code[3]}));
    const std::string report = dir.ReadText("report.json");
    EXPECT_TRUE(Has(report, "\"violations\": []")) << report;
    EXPECT_TRUE(Has(report, "\"updates_completed\": 1")) << report;
    // Only answered messages count: one for each 47 and three for each pair. The loader has one
    // pair and the code two, so (1 + 3) + (1 + 6) = 11; messages 42 and 5 add nothing.
    EXPECT_TRUE(Has(report, "\"turnaround_us\": {\"count\": 11,")) << report;
}

TEST(VirtualRadio, WrongSumIsFollowedByFourAcknowledgedResends) {
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--wrong-sum-at", "1"}, reWhenStopped);
    THostPort host(radio.Device);
    const TBytes first = BlockData(1), second = BlockData(2);
    Exchange(host, 47, {}, 8);
    // The sums differ, so SendPair has already sent 7 and had it acknowledged; the resends can
    // start right away.
    EXPECT_NE(SendPair(host, first, second), PairSumOf(first, second));
    for (int resend = 1; resend <= 4; ++resend) {
        SCOPED_TRACE(resend);
        // Only the pair's second block is repeated, and each copy gets a plain 8 instead of
        // another sum report.
        Exchange(host, 48, second, 8);
    }
    EXPECT_EQ(radio.Stop(), 0);
    const std::string report = dir.ReadText("report.json");
    EXPECT_TRUE(Has(report, "\"resends\": 4,")) << report;
    EXPECT_TRUE(Has(report, "\"violations\": []")) << report;
}

TEST(VirtualRadio, VerifyFailureCarriesTheAddress) {
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--verify-fail-at", "1:00012AF0"}, reWhenStopped);
    THostPort host(radio.Device);
    Exchange(host, 47, {}, 8);
    // The pair is sent by hand because SendPair expects 8 after its verdict, while here 6 must
    // bring the failure message 49.
    Exchange(host, 48, BlockData(1), 8);
    host.Send(48, BlockData(2));
    ASSERT_TRUE(host.Receive().has_value());
    // The address given as 00012AF0 comes back as four bytes, highest first.
    Exchange(host, 6, {}, 49, {0x00, 0x01, 0x2A, 0xF0});
}

TEST(VirtualRadio, SilenceAndHangUp) {
    TTempDir dir;
    {
        TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--silent-on", "35"}, reWhenStopped);
        THostPort host(radio.Device);
        host.Send(35);
        // This wait runs its full length when the test passes, so it is far shorter than GuardMs.
        // The exchange after it shows that other messages are still answered.
        EXPECT_FALSE(host.Receive(300).has_value());
        Exchange(host, 30, {}, 31, {1, 2, 3});
    }
    {
        TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--hangup-after", "2"}, reWhenStopped);
        THostPort host(radio.Device);
        Exchange(host, 35, {}, 36, {1, 2});
        host.Send(30);
        // The full guard costs nothing here, since a dropped line ends the wait early. LineDropped
        // then tells the hang-up from mere silence.
        EXPECT_FALSE(host.Receive().has_value());
        EXPECT_TRUE(host.LineDropped);
        EXPECT_EQ(radio.Wait(GuardMs), std::optional<int>(0));
        EXPECT_TRUE(Has(dir.ReadText("report.json"), "\"frames_received\": 2,"));
    }
}

// A whole number of the report, or -1 when the key is missing.
int64_t ReportValue(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    // The 4 skips two quotes, the colon and the space: for the key replies, 7 + 4 = 11 characters.
    // stoll stops at the first character after the number.
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 4));
}

// Behind the modelled adapter every short reply waits for the timer: the
// report gives each reply's hold (never more than one period) and what a round
// trip of R on the line costs when it starts at a timer expiry. R here is the
// modelled wire time of request and reply at 19200, so the prediction is exact.
TEST(VirtualRadio, AdapterHoldsRepliesForItsTimer) {
    constexpr int64_t PeriodUs = 50'000;
    constexpr int Trips = 3;
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--pace", "--adapter-latency-ms", "50"},
                        reWhenStopped);
    THostPort host(radio.Device);
    for (int i = 0; i < Trips; ++i)
        Exchange(host, 35, {}, 36, {1, 2});
    ASSERT_EQ(radio.Stop(), 0);

    const std::string report = dir.ReadText("report.json");
    // Ten bit times for each byte, in whole nanoseconds: 520833 at 19200.
    const int64_t byteNs = 10'000'000'000LL / 19200;
    const int64_t tripNs =
        static_cast<int64_t>(HostWire(35).size() + RadioReply(36, {1, 2}).size()) * byteNs;
    const int64_t periodNs = PeriodUs * 1000;
    // Rounds the trip up to whole periods and takes the trip off again, leaving the wait for the
    // timer. With a 50 ms period a trip of 8 ms would wait 42 ms, and one of exactly 50 ms not at
    // all.
    const int64_t predictedNs = (tripNs + periodNs - 1) / periodNs * periodNs - tripNs;
    EXPECT_EQ(ReportValue(report, "replies"), Trips) << report;
    // The trips are multiplied in nanoseconds and divided once, so the rounding is not repeated
    // for each trip.
    EXPECT_EQ(ReportValue(report, "predicted_us"), Trips * predictedNs / 1000) << report;
    const int64_t held = ReportValue(report, "held_us");
    EXPECT_GT(held, 0) << report;
    // The real hold depends on where in the period each reply lands, so it is only bounded: above
    // zero and at most 3 * 50000 us.
    EXPECT_LE(held, Trips * PeriodUs) << report;
}

TEST(VirtualRadio, DspDownloadSavesLoaderAndPages) {
    TTempDir dir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {}, reAfterUpdate);
    THostPort host(radio.Device);
    const TBytes filler(128, 0x20);
    Exchange(host, 47, {}, 8);
    SendPair(host, BlockData(1), filler);
    host.Send(5);
    // Message 1 after the loader, where the flash update sends a second 47, leads to page files
    // instead of a second image.
    Exchange(host, 1, {}, 8);
    SendPair(host, BlockData(2), BlockData(3));
    Exchange(host, 11, {}, 4);
    // A page of nothing but filler is still sent and must be saved. Its sum wraps: 128 words of
    // 0x2020 make 1052672, which leaves 4096 in 16 bits.
    SendPair(host, filler, filler);
    Exchange(host, 11, {}, 4);
    host.Send(5);

    EXPECT_EQ(radio.Wait(GuardMs), std::optional<int>(0));
    EXPECT_EQ(dir.ReadBytes("loader.bin"), Concat({BlockData(1), filler}));
    EXPECT_EQ(dir.ReadBytes("page1.bin"), Concat({BlockData(2), BlockData(3)}));
    EXPECT_EQ(dir.ReadBytes("page2.bin"), Concat({filler, filler}));
    EXPECT_TRUE(Has(dir.ReadText("report.json"), "\"violations\": []"));
}

// A burst of queries keeps the radio's side of the line busy: the last reply
// ends the first request's wire time plus every reply byte's after the burst
// was written. The median of a few bursts keeps a stall of the machine out.
TEST(VirtualRadio, PacedLineTakesTheModelledWireTime) {
    const struct {
        const char* name;
        int rateCode;
        int baud;
        int queries; // about 300 ms of replies
    } rows[] = {
        {"19200 at start", -1, 19200, 60},
        {"115200 after the rate change", 5, 115200, 375},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--pace"}, reWhenStopped);
        THostPort host(radio.Device);
        if (row.rateCode >= 0)
            host.Send(42, {static_cast<uint8_t>(row.rateCode)});
        Exchange(host, 35, {}, 36, {1, 2}); // the line is at its rate from here on

        TBytes burst;
        for (int i = 0; i < row.queries; ++i) {
            const TBytes one = HostWire(35);
            burst.insert(burst.end(), one.begin(), one.end());
        }
        std::vector<double> ratios;
        for (int round = 0; round < 3; ++round) {
            const auto start = TClock::now();
            // The whole burst must be written before the replies are read, so that the radio has
            // requests queued and its side of the line never idles between replies.
            ASSERT_EQ(host.Send(burst), burst.size());
            size_t replyBytes = 0;
            for (int i = 0; i < row.queries; ++i) {
                ASSERT_TRUE(host.Receive().has_value()) << "reply " << i;
                replyBytes += host.BytesTaken;
            }
            const double measured = std::chrono::duration<double>(TClock::now() - start).count();
            // Only one request is counted, because the others arrive while replies are already
            // going out. At ten bits a byte, 576 bytes at 19200 would take 0.3 s.
            const double modelled =
                static_cast<double>(HostWire(35).size() + replyBytes) * 10.0 / row.baud;
            ratios.push_back(measured / modelled);
        }
        // Joined before sorting, so a failure shows the ratios in the order of the rounds.
        std::string all;
        for (double r : ratios)
            all += std::to_string(r) + " ";
        std::sort(ratios.begin(), ratios.end());
        // After sorting, index 1 of three is the median, so one slow round cannot fail the test.
        EXPECT_NEAR(ratios[1], 1.0, 0.05) << "measured / modelled: " << all;
    }
}

} // namespace
