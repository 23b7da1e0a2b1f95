/*
 * Checks which requests the version queries send to a radio, what they store for each kind of
 * answer and how they end. TRadio is the scripted other end: Attach hooks it to the fake port,
 * where it answers a request, stays silent, refuses, sends a hand-made frame or drops the line. A
 * table row sets up one radio, presets the result bytes to Untouched, runs a query and compares
 * the result code, the stored bytes and the requests sent. The version block is the reply payloads
 * laid end to end, 23 bytes, so an offset in a row is the sum of the payload lengths before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/RadioQueries.h"
#include "tests/support/FakePort.h"

namespace {

using Bytes = std::vector<uint8_t>;

// No scripted payload contains this value, so a byte that still holds it was not written by the
// query.
constexpr uint8_t Untouched = 0xCC;
// One timer tick in milliseconds. The timeout rows expect an end after 36 * 55 = 1980 ms and by 37
// * 55 = 2035 ms.
constexpr int64_t Tick = 55;

// What the radio sends back for each request it understands.
const std::map<int, int> ReplyTo = {{35, 36}, {30, 31}, {28, 29}, {26, 27},
                                    {24, 25}, {56, 57}, {58, 59}};

// A radio on the fake port. Requests it is silent to get nothing; others get
// the negative reply 51 or a hand-made frame instead of their reply.
struct TRadio {
    // First byte of reply 29, which lands at offset 5 of the block. For type 6 the value 3 means
    // that no TPX request is expected.
    uint8_t ControllerMajor = 2;
    std::set<int> Silent;
    std::set<int> Negative;
    std::map<int, Bytes> Instead;
    std::set<int> HangUpOn; // the line drops 5 ms after these requests

    Bytes Payload(int reply) const {
        switch (reply) {
        case 36:
            return {1, 2};
        case 31:
            return {3, 4, 5};
        case 29:
            return {ControllerMajor, 7, 8};
        case 27:
            return {9, 10, 11};
        case 25:
            return {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
        case 57:
            return {20, 21};
        case 59:
            return {22, 23};
        default:
            return {};
        }
    }

    // The block of a radio that answers everything.
    Bytes Block() const {
        Bytes block;
        // This order is the block's layout. The lengths 2, 3, 3, 3, 8, 2, 2 put the replies at
        // offsets 0, 2, 5, 8, 11, 19 and 21; the last two are the boot and TPX versions.
        for (int reply : {36, 31, 29, 27, 25, 57, 59}) {
            const Bytes part = Payload(reply);
            block.insert(block.end(), part.begin(), part.end());
        }
        return block;
    }

    void Attach(TFakePort& fake) const {
        // The handler keeps pointers to this radio and to the fake, so the radio must stay in
        // place while the fake can still call it. The first matching case wins: silence, then
        // hang-up, refusal, hand-made frame and normal reply. A request found in none of them gets
        // nothing.
        fake.Radio = [this, &fake](const TLinkMessage&) {
            const int request = fake.SentIds().back();
            if (Silent.count(request))
                return;
            if (HangUpOn.count(request)) {
                // At takes a time on the clock, not a delay, hence Now() + 5. The line thus drops
                // when the query is already waiting.
                fake.At(fake.Now() + 5, [&fake] { fake.HangUp(); });
                return;
            }
            if (Negative.count(request))
                fake.Reply(51);
            else if (Instead.count(request))
                fake.Deliver(Instead.at(request));
            else if (ReplyTo.count(request))
                fake.Reply(ReplyTo.at(request), Payload(ReplyTo.at(request)));
        };
    }
};

// An open, active, framed link on the fake.
struct TRig {
    TRig() {
        // The fake serves as both pump and port here, so no queue delays the timer's expiry.
        InitCommLink(link, fake);
        std::string error;
        OpenLink(link, fake, error);
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
    }
    TFakePort fake;
    TCommLink link;
};

Bytes Patched(Bytes block, size_t offset, const Bytes& values) {
    // Overwrites bytes in the by-value copy and never lengthens it, so offset plus the number of
    // values must stay within the block.
    std::copy(values.begin(), values.end(), block.begin() + static_cast<long>(offset));
    return block;
}

Bytes Filled(size_t offset, size_t count, uint8_t value, Bytes block) {
    std::fill_n(block.begin() + static_cast<long>(offset), count, value);
    return block;
}

Bytes RadioFrame(const Bytes& message) {
    return EncodeRadioFrame(message.data(), static_cast<int>(message.size()));
}

const std::vector<int> AllButTpx = {35, 30, 28, 26, 24, 56};
const std::vector<int> All = {35, 30, 28, 26, 24, 56, 58};

} // namespace

// Runs the full query for several radio types. A refusal stores zeros and the query goes on.
// Silence at 35 or 24 ends it, keeping the fields already read. A lost line is told as
// lrDisconnected, even for types where silence would be told as a missing version.
TEST(RadioQueries, QueryVersionInfo) {
    struct Row {
        const char* name;
        uint8_t type;
        bool wantTpx;
        TRadio radio;
        TLinkResult result;
        Bytes block;
        std::vector<int> sent;
        int64_t endsFromMs = -1; // checked when not -1
        int64_t endsByMs = -1;
    };
    const TRadio answers;
    const Bytes full = answers.Block();
    const Bytes noTpx = Filled(21, 2, 0, full);
    const Bytes untouched(23, Untouched);
    TRadio controller3;
    controller3.ControllerMajor = 3;
    TRadio silentAt35;
    silentAt35.Silent = {35};
    TRadio silentAt56;
    silentAt56.Silent = {56};
    TRadio silentAt24;
    silentAt24.Silent = {24};
    TRadio silentAtTpx;
    silentAtTpx.Silent = {58};
    TRadio otherFrameForTpx;
    // Two frames arrive back to back and the first is not the TPX reply. The row expects its AB CD
    // at offset 21, so what follows the first two bytes is stored whatever those two are.
    otherFrameForTpx.Instead[58] = RadioFrame({0x02, 0x07, 0xAB, 0xCD});
    const Bytes tpxReply = RadioFrame({0x04, 0x3F, 22, 23});
    otherFrameForTpx.Instead[58].insert(otherFrameForTpx.Instead[58].end(), tpxReply.begin(),
                                        tpxReply.end());
    TRadio shortTpx;
    // Only one version byte follows the opcode, so the row expects 0x16 and then 0 for the one
    // that is lacking.
    shortTpx.Instead[58] = RadioFrame({0x04, 0x3F, 0x16});
    TRadio negativeDsp;
    negativeDsp.Negative = {30};
    TRadio negativeBoot;
    negativeBoot.Negative = {56};
    TRadio negativeTpx;
    negativeTpx.Negative = {58};
    TRadio hangUpAt56;
    hangUpAt56.HangUpOn = {56};
    TRadio hangUpAtTpx;
    hangUpAtTpx.HangUpOn = {58};
    TRadio longReply36;
    // Three payload bytes where reply 36 has two. The frame must be passed over, and the query
    // then runs into its timeout as if the radio were silent.
    longReply36.Instead[35] = RadioFrame({0x04, 0x1D, 1, 2, 3});

    // With type 5, silence at 56 gives zeros at offset 19, and 58 is still sent when TPX is
    // wanted. With type 6 the same silence leaves the boot bytes Untouched and 58 is not sent. The
    // row silent at 24 keeps 2 + 3 + 3 + 3 = 11 bytes.
    const std::vector<Row> rows = {
        {"radio answers everything", 5, true, answers, lrOk, full, All},
        {"TPX not wanted", 5, false, answers, lrOk, noTpx, AllButTpx},
        {"type 6 controller 3: no TPX request", 6, true, controller3, lrOk, Patched(noTpx, 5, {3}),
         AllButTpx},
        {"type 2 is never asked for TPX", 2, true, answers, lrOk, noTpx, AllButTpx},
        {"silent at 35", 5, true, silentAt35, lrNoResponse, untouched, {35}, 36 * Tick, 37 * Tick},
        {"silent at 24: earlier fields kept, later untouched",
         5,
         true,
         silentAt24,
         lrNoResponse,
         Patched(untouched, 0, Bytes(full.begin(), full.begin() + 11)),
         {35, 30, 28, 26, 24}},
        {"type 5 silent at 56, TPX wanted", 5, true, silentAt56, lrNoTpxVersion,
         Filled(19, 4, 0, full), All},
        {"type 5 silent at 56, TPX not wanted", 5, false, silentAt56, lrNoBootLoadVersion,
         Filled(19, 4, 0, full), AllButTpx},
        {"type 6 silent at 56: boot bytes untouched, TPX skipped", 6, true, silentAt56,
         lrNoResponse, Filled(21, 2, 0, Filled(19, 2, Untouched, full)), AllButTpx},
        {"type 7 silent at 58", 7, true, silentAtTpx, lrNoTpxVersion, noTpx, All},
        {"type 5 hangs up at 56: a lost line, not a missing boot version", 5, true, hangUpAt56,
         lrDisconnected, Filled(21, 2, 0, Filled(19, 2, Untouched, full)), AllButTpx, 0, Tick},
        {"type 7 hangs up at 58: a lost line, not a missing TPX version", 7, true, hangUpAtTpx,
         lrDisconnected, noTpx, All, 0, Tick},
        {"type 4 controller 2 takes whatever frame comes first", 4, true, otherFrameForTpx, lrOk,
         Patched(full, 21, {0xAB, 0xCD}), All},
        {"TPX frame with one byte after its opcode", 1, true, shortTpx, lrOk,
         Patched(full, 21, {0x16, 0}), All},
        {"negative reply to 30 gives zeros", 5, true, negativeDsp, lrOk, Filled(2, 3, 0, full),
         All},
        {"negative reply to 56 gives zeros", 5, true, negativeBoot, lrOk, Filled(19, 2, 0, full),
         All},
        {"negative reply to 58 gives zeros", 5, true, negativeTpx, lrOk, noTpx, All},
        {"reply 36 one byte too long is not accepted",
         5,
         true,
         longReply36,
         lrNoResponse,
         untouched,
         {35},
         36 * Tick,
         37 * Tick},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRig rig;
        row.radio.Attach(rig.fake);
        TVersionBlock block;
        std::memset(&block, Untouched, sizeof block);
        const int64_t start = rig.fake.Now();

        EXPECT_EQ(QueryVersionInfo(rig.link, row.type, block, row.wantTpx), row.result);

        const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
        // Compares the struct byte by byte with a 23-byte vector, so padding or a new field in
        // TVersionBlock would fail each row.
        EXPECT_EQ(Bytes(bytes, bytes + sizeof block), row.block);
        EXPECT_EQ(rig.fake.SentIds(), row.sent);
        // The query adds its own watchdog and must remove it on failure as well as on success.
        EXPECT_EQ(rig.link.WatchdogHandle, NoWatchdog);
        if (row.endsFromMs >= 0) {
            // The lower bound is exclusive: a timeout of exactly 36 ticks fails, one of 37 passes.
            // The hang-up rows use 0 and one tick, which shows that they did not wait for the
            // watchdog.
            EXPECT_GT(rig.fake.Now() - start, row.endsFromMs);
            EXPECT_LE(rig.fake.Now() - start, row.endsByMs);
        }
    }
}

// A query that cannot get a watchdog must not send, since a silent radio would then leave it
// waiting with nothing to end the wait. The caller's bytes stay as they were.
TEST(RadioQueries, NoWatchdogMeansNothingSent) {
    TRig rig;
    TRadio answers;
    answers.Attach(rig.fake);
    rig.fake.HandOutNoTrigger = true;
    TVersionBlock block;
    std::memset(&block, Untouched, sizeof block);
    EXPECT_EQ(QueryVersionInfo(rig.link, 5, block, true), lrNoResponse);
    EXPECT_EQ(Bytes(block.FileFormatVersion, block.FileFormatVersion + 2), Bytes(2, Untouched));
    uint8_t version[2] = {Untouched, Untouched};
    EXPECT_EQ(QueryBootLoadVersion(rig.link, 5, version), lrNoResponse);
    EXPECT_EQ(version[0], Untouched);
    EXPECT_TRUE(rig.fake.Written.empty());
}

// The same silence is told in two ways: type 1 gets lrNoBootLoadVersion and zeros, type 4 gets
// lrNoResponse and untouched bytes. A refusal counts as success with zeros.
TEST(RadioQueries, QueryBootLoadVersion) {
    struct Row {
        const char* name;
        uint8_t type;
        TRadio radio;
        TLinkResult result;
        Bytes version;
        bool timesOut;
    };
    const TRadio answers;
    TRadio silent;
    silent.Silent = {56};
    TRadio negative;
    negative.Negative = {56};
    TRadio hangUp;
    hangUp.HangUpOn = {56};
    const std::vector<Row> rows = {
        {"type 1 answered", 1, answers, lrOk, {20, 21}, false},
        {"type 1 silent", 1, silent, lrNoBootLoadVersion, {0, 0}, true},
        {"type 4 silent", 4, silent, lrNoResponse, {Untouched, Untouched}, true},
        {"type 4 negative reply", 4, negative, lrOk, {0, 0}, false},
        {"type 1 hangs up: a lost line, not a missing version",
         1,
         hangUp,
         lrDisconnected,
         {Untouched, Untouched},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRig rig;
        row.radio.Attach(rig.fake);
        uint8_t version[2] = {Untouched, Untouched};

        EXPECT_EQ(QueryBootLoadVersion(rig.link, row.type, version), row.result);

        EXPECT_EQ(Bytes(version, version + 2), row.version);
        EXPECT_EQ(rig.fake.SentIds(), std::vector<int>{56});
        EXPECT_EQ(rig.link.WatchdogHandle, NoWatchdog);
        if (row.timesOut) {
            EXPECT_GT(rig.fake.Now(), 36 * Tick);
            EXPECT_LE(rig.fake.Now(), 37 * Tick);
        } else {
            EXPECT_LT(rig.fake.Now(), Tick);
        }
    }
}
