/*
 * Drives the link's receive, send, open, close and baud-change calls against a fake port with a
 * clock of its own, so waits are checked to the millisecond. A test scripts what the radio or the
 * operator does at given times, calls the link, then reads the result, the clock and the bytes
 * written. TQueuedPump stands between link and fake and holds timer expiries and Stops back until
 * the next pump. TRig ties the three together: init, open, activate, set the mode. After a
 * watchdog expiry, or with Active clear, a receive ends in lrStopped before it polls.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/Comm.h"
#include "tests/support/FakePort.h"
#include "texts/PlatformTexts.h"

namespace {

constexpr int PositiveReply = 6;
constexpr int NegativeReply = 7;
// Integer division rounds down, so one tick is added to cover a full second. With a 55 ms tick
// that is 1000 / 55 = 18, plus 1 = 19 ticks, or 1045 ms.
constexpr int32_t WaitTicksPerSecond = 1000 / TickMilliseconds + 1;

// The window's message queue in front of the fake: the watchdog's expiry and
// the operator's Stop are posted and handled by the next pump, as on the real
// platform, so a byte that arrives at the same instant is polled first.
class TQueuedPump final : public TMessagePump {
  public:
    explicit TQueuedPump(TFakePort& fake) : m_Fake(fake) {}

    void Post(std::function<void()> event) { m_Posted.push_back(std::move(event)); }

    void ProcessMessages() override {
        RunPosted();
        m_Fake.ProcessMessages();
    }
    void WaitAndProcessMessages() override {
        // Once a queued event has run, the call returns without waiting on the fake: the event may
        // have ended the wait, and the caller must look at its state again.
        if (!RunPosted())
            m_Fake.WaitAndProcessMessages();
    }
    void DelayTicks(int32_t ticks) override { m_Fake.DelayTicks(ticks); }
    int64_t TickCount() override { return m_Fake.TickCount(); }
    // The fake's clock runs the triggers; their expiry joins the queue.
    int AddTimerTrigger(std::function<void()> expired) override {
        // The wrapper holds a pointer to this pump, so the pump must still exist whenever the fake
        // fires the trigger.
        return m_Fake.AddTimerTrigger([this, expired] { Post(expired); });
    }
    void SetTimerTrigger(int handle, int32_t ticks, bool activate) override {
        m_Fake.SetTimerTrigger(handle, ticks, activate);
    }
    // Removes the trigger from the fake only. An expiry already posted stays in m_Posted and runs
    // at the next pump.
    void RemoveTrigger(int handle) override { m_Fake.RemoveTrigger(handle); }

  private:
    bool RunPosted() {
        if (m_Posted.empty())
            return false;
        std::deque<std::function<void()>> due;
        // Swapping the queue out first lets an event post another without disturbing the loop; the
        // new one waits in m_Posted for the next call.
        due.swap(m_Posted);
        for (auto& event : due)
            event();
        return true;
    }

    TFakePort& m_Fake;
    std::deque<std::function<void()>> m_Posted;
};

// An open framed link on the fake, behind the queued pump.
struct TRig {
    // OpenLink leaves Active at 0, so it is set separately; without that each receive would return
    // lrStopped at once.
    TRig() {
        InitCommLink(link, pump);
        std::string error;
        OpenLink(link, fake, error);
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
    }
    // A copied pump would still refer to the first rig's fake, and events queued by StopAt hold
    // the rig's address.
    TRig(const TRig&) = delete;
    TRig& operator=(const TRig&) = delete;

    // The operator presses Stop at `timeMs`.
    void StopAt(int64_t timeMs) {
        // At `timeMs` the fake only posts the Stop; the next pump carries it out. Active is
        // cleared here because CloseLink leaves that flag as it is.
        fake.At(timeMs, [this] {
            pump.Post([this] {
                SetActive(link, false);
                CloseLink(link);
            });
        });
    }

    // A radio that keeps sending bytes that never make a frame.
    void NoiseUntil(int64_t endMs) {
        for (int64_t t = 1; t <= endMs; ++t)
            fake.Deliver({0x55}, t);
    }

    TLinkMessage Framed(int id) {
        TLinkMessage message;
        BuildMessage(message, id, true);
        return message;
    }

    // Waits for the positive or the negative reply.
    TLinkMessage AwaitPositiveOrNegative(uint8_t& which) {
        return ReceiveOneOf(link, Framed(PositiveReply), ReplyLength(PositiveReply, true), false,
                            Framed(NegativeReply), ReplyLength(NegativeReply, true), which);
    }

    // The order matters: the pump refers to the fake, and the link is set up with the pump.
    // Destruction runs in reverse, so the link goes first.
    TFakePort fake;
    TQueuedPump pump{fake};
    TCommLink link;
};

class CommLinkTest : public ::testing::Test, public TRig {};

// Each row waits once for either reply and checks how and when the wait ended. In a quiet wait
// both Stop and the watchdog give lrNoResponse, while a Stop amid arriving bytes gives lrStopped.
// A hang-up gives lrDisconnected with or without noise.
TEST(CommLink, HowAWaitEnds) {
    struct Row {
        const char* name;
        std::function<void(TRig&)> radio;
        int64_t stopAtMs; // -1: no Stop
        TLinkResult result;
        int which; // -1: not looked at
        int64_t endsFromMs;
        int64_t endsByMs;
        bool closes = false;
        TFailureKind kind = fkNone; // how the failure is told; fkNone: not looked at
    };
    // In the noisy watchdog row the interval runs out before 5000 ms, yet the wait lasts until the
    // Stop, because bytes keep coming until 8000 ms. The quiet watchdog row allows one tick of
    // slack.
    const std::vector<Row> rows = {
        {"positive reply as A", [](TRig& t) { t.fake.Reply(PositiveReply, {}, 300); }, -1, lrOk, 0,
         300, 300},
        {"negative reply as B", [](TRig& t) { t.fake.Reply(NegativeReply, {}, 300); }, -1, lrOk, 1,
         300, 300},
        {"watchdog in a quiet wait", [](TRig&) {}, -1, lrNoResponse, -1,
         QueryWatchdogTicks * TickMilliseconds, (QueryWatchdogTicks + 1) * TickMilliseconds},
        {"watchdog while noise arrives waits for Stop", [](TRig& t) { t.NoiseUntil(8000); }, 5000,
         lrStopped, -1, 5000, 5000},
        {"Stop in a quiet wait", [](TRig&) {}, 1000, lrNoResponse, -1, 1000, 1000},
        {"Stop while noise arrives", [](TRig& t) { t.NoiseUntil(3000); }, 1000, lrStopped, -1, 1000,
         1000},
        {"reply amid noise",
         [](TRig& t) {
             t.NoiseUntil(200);
             t.fake.Reply(PositiveReply, {}, 250);
         },
         -1, lrOk, 0, 250, 250},
        {"the port closes under the wait: no answer, not an empty reply",
         [](TRig& t) { t.fake.At(400, [&t] { t.fake.Close(); }); }, -1, lrNoResponse, -1, 400, 400,
         true, fkNoResponse},
        {"the line hangs up: a lost cable at once, not a silent radio",
         [](TRig& t) { t.fake.At(400, [&t] { t.fake.HangUp(); }); }, -1, lrDisconnected, -1, 400,
         400, true, fkCableLost},
        {"the line hangs up amid noise",
         [](TRig& t) {
             t.NoiseUntil(3000);
             t.fake.At(1000, [&t] { t.fake.HangUp(); });
         },
         -1, lrDisconnected, -1, 1000, 1000, true, fkCableLost},
        {"Stop and a hang-up at once: told as the Stop",
         [](TRig& t) {
             // Stop and hang-up share one event, with no pump between them, so the link finds both
             // at once. The failure must still be told as fkStopped, not as a lost cable.
             t.fake.At(1000, [&t] {
                 StopLink(t.link);
                 t.fake.HangUp();
             });
         },
         -1, lrNoResponse, -1, 1000, 1000, true, fkStopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRig rig;
        ASSERT_TRUE(AddWatchdog(rig.link, QueryWatchdogTicks));
        row.radio(rig);
        if (row.stopAtMs >= 0)
            rig.StopAt(row.stopAtMs);

        // Neither 0 nor 1, so an lrOk receive that leaves the flag unset fails the check below.
        uint8_t which = 0xAA;
        const TLinkMessage reply = rig.AwaitPositiveOrNegative(which);

        EXPECT_EQ(LinkResult(rig.link), row.result);
        EXPECT_GE(rig.fake.Now(), row.endsFromMs);
        EXPECT_LE(rig.fake.Now(), row.endsByMs);
        if (row.result == lrOk) {
            // A framed reply with an empty payload still has the two bytes that stand before the
            // payload.
            EXPECT_EQ(reply.Count, 2);
            EXPECT_EQ(which, row.which);
        }
        // A reply or a watchdog expiry leaves the port open. A row with a Stop at 1000 expects it
        // closed, as does a row marked `closes`.
        EXPECT_EQ(rig.fake.IsOpen(), row.stopAtMs < 0 && !row.closes);
        if (row.kind != fkNone) {
            EXPECT_EQ(LinkFailure(rig.link, otCodeDownload, Verbatim("here")).Kind, row.kind);
        }
    }
}

// What the watcher hears of a wait for a reply, second by second.
class TWaitWatcher final : public TTransferObserver {
  public:
    void ShowStep(const TStepEvent&) override {}
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
    void ShowRadioWait(int32_t secondsWaited) override { Told.push_back(secondsWaited); }
    std::vector<int32_t> Told;
};

// Checks the count of seconds told during a long wait. It starts at 2 and closes with 0; a wait
// that ends sooner tells nothing, not even the 0. If a counted second is WaitTicksPerSecond ticks
// of 55 ms, the counts fall at 2090, 3135, 4180 and 5225 ms, so a reply at 5000 ms leaves 4 as the
// last one.
TEST(CommLink, AnOverdueReplyIsToldInSecondsUntilTheWaitEnds) {
    struct Row {
        const char* name;
        int64_t replyAtMs; // -1: the radio stays silent
        int64_t stopAtMs;  // -1: no Stop
        std::vector<int32_t> told;
    };
    const Row rows[] = {
        {"a reply within two seconds is not a wait worth telling", 1900, -1, {}},
        {"a late reply: counted, then over", 5000, -1, {2, 3, 4, 0}},
        {"Stop ends the count", -1, 3000, {2, 0}},
        {"a silent radio: counted up to the watchdog",
         -1,
         -1,
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRig rig;
        TWaitWatcher watcher;
        rig.link.Observer = &watcher;
        ASSERT_TRUE(AddWatchdog(rig.link, DownloadWatchdogTicks));
        if (row.replyAtMs >= 0)
            rig.fake.Reply(PositiveReply, {}, row.replyAtMs);
        if (row.stopAtMs >= 0)
            rig.StopAt(row.stopAtMs);
        uint8_t which = 0;
        rig.AwaitPositiveOrNegative(which);
        EXPECT_EQ(LinkResult(rig.link), row.replyAtMs >= 0 ? lrOk : lrNoResponse);
        EXPECT_EQ(watcher.Told, row.told);

        // The next wait counts from its own start, and a link taken down
        // leaves no count running.
        watcher.Told.clear();
        // Only a link that got its reply can wait again. The delay counts from this call: after
        // the reply at 1900 ms the next one comes at 4400 ms.
        if (row.replyAtMs >= 0) {
            rig.fake.Reply(PositiveReply, {}, 2500);
            rig.AwaitPositiveOrNegative(which);
            EXPECT_EQ(watcher.Told, (std::vector<int32_t>{2, 0}));
        }
        watcher.Told.clear();
        RemoveWatchdog(rig.link);
        rig.fake.DelayTicks(5 * WaitTicksPerSecond);
        EXPECT_TRUE(watcher.Told.empty());
    }
}

// An expired watchdog ends more than the current wait: the first receive gives lrNoResponse, the
// later ones lrStopped. The pump count and the clock stand still, which shows that the second
// receive did not poll.
TEST_F(CommLinkTest, AfterTheWatchdogEveryReceiveIsCancelledAtOnce) {
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    uint8_t which = 0;
    AwaitPositiveOrNegative(which);
    ASSERT_EQ(LinkResult(link), lrNoResponse);

    // A reply that is already waiting must not be taken.
    fake.Reply(PositiveReply, {}, 1);
    const int64_t before = fake.Now();
    const int pumps = fake.Pumps;
    AwaitPositiveOrNegative(which);
    EXPECT_EQ(LinkResult(link), lrStopped);
    EXPECT_EQ(fake.Pumps, pumps);
    EXPECT_EQ(fake.Now(), before);
    EXPECT_EQ(ReceiveAnyFrame(link).Count, 0);
    EXPECT_EQ(LinkResult(link), lrStopped);
}

// Active is looked at before the first poll. The reply is due with no delay, so a receive that
// polled first could have taken it.
TEST_F(CommLinkTest, ReceiveWithActiveClearReturnsWithoutPolling) {
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    SetActive(link, false);
    fake.Reply(PositiveReply, {}, 0);
    uint8_t which = 0;
    AwaitPositiveOrNegative(which);
    EXPECT_EQ(LinkResult(link), lrStopped);
    EXPECT_EQ(fake.Pumps, 0);
    EXPECT_EQ(fake.Now(), 0);
}

// The second receive must arm the watchdog anew. With one shared interval it would end an interval
// after time 0, not after 1900 ms, and miss the lower bound.
TEST_F(CommLinkTest, EveryReceiveGetsItsOwnFullInterval) {
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    fake.Reply(PositiveReply, {}, 1900);
    uint8_t which = 0;
    AwaitPositiveOrNegative(which);
    ASSERT_EQ(LinkResult(link), lrOk);

    AwaitPositiveOrNegative(which);
    EXPECT_EQ(LinkResult(link), lrNoResponse);
    EXPECT_GE(fake.Now(), 1900 + QueryWatchdogTicks * TickMilliseconds);
    EXPECT_LE(fake.Now(), 1900 + (QueryWatchdogTicks + 1) * TickMilliseconds);
}

// A successful raw receive does not write `which`, so a caller cannot tell from it which reply
// came.
TEST_F(CommLinkTest, RawModeLeavesTheWhichFlagAlone) {
    SetLinkMode(link, lmRaw);
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    TLinkMessage expected;
    BuildMessage(expected, 38, false);
    const int length = ReplyLength(38, false);
    // Opcode, payload, then a checksum byte that brings the sum to 0.
    std::vector<uint8_t> reply = {expected.Bytes[0], 1, 2, 3, 4, 5, 6};
    // ReplyLength leaves the checksum out: it is 7 here, the opcode and six payload bytes, while 8
    // bytes are delivered.
    ASSERT_EQ(static_cast<int>(reply.size()), length);
    uint8_t sum = 0;
    for (uint8_t byte : reply)
        sum = static_cast<uint8_t>(sum + byte);
    // The sum is kept to 8 bits. A sum of 0x30 gets 0xD0; a sum of 0 gives 0x100, which the cast
    // turns back into 0.
    reply.push_back(static_cast<uint8_t>(0x100 - sum));
    fake.Deliver(reply, 100);

    uint8_t which = 0xAB;
    const TLinkMessage message = ReceiveOneOf(link, expected, length, true, Framed(NegativeReply),
                                              ReplyLength(NegativeReply, true), which);
    EXPECT_EQ(LinkResult(link), lrOk);
    EXPECT_EQ(which, 0xAB);
    EXPECT_EQ(message.Bytes[0], expected.Bytes[0]);
}

// When the pump hands out no trigger, AddWatchdog fails and the handle is 0. Arming, disarming and
// removing must accept that handle and leave it at 0.
TEST_F(CommLinkTest, WatchdogHandleZeroIsNoWatchdog) {
    fake.HandOutNoTrigger = true;
    EXPECT_FALSE(AddWatchdog(link, QueryWatchdogTicks));
    EXPECT_EQ(link.WatchdogHandle, 0);
    ArmWatchdog(link);
    DisarmWatchdog(link);
    RemoveWatchdog(link);
    EXPECT_EQ(link.WatchdogHandle, 0);

    // Without a watchdog only Stop ends a quiet wait.
    StopAt(60000);
    uint8_t which = 0;
    AwaitPositiveOrNegative(which);
    EXPECT_EQ(LinkResult(link), lrNoResponse);
    EXPECT_EQ(fake.Now(), 60000);
}

// The first close finds an open port and takes the watchdog away with it. The second finds the
// port closed, so the new handle and Active both stay as they were.
TEST_F(CommLinkTest, CloseLinkOnAClosedPortChangesNothing) {
    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    const int32_t handle = link.WatchdogHandle;
    CloseLink(link);
    ASSERT_FALSE(fake.IsOpen());
    EXPECT_EQ(link.WatchdogHandle, NoWatchdog);

    ASSERT_TRUE(AddWatchdog(link, QueryWatchdogTicks));
    const int32_t second = link.WatchdogHandle;
    EXPECT_NE(second, handle);
    CloseLink(link);
    EXPECT_EQ(link.WatchdogHandle, second);
    EXPECT_EQ(link.Active, 1);

    // A link that never had a port.
    TCommLink fresh;
    InitCommLink(fresh, pump);
    CloseLink(fresh);
    EXPECT_EQ(fresh.Port, nullptr);
}

// In RS485 mode a send holds its bytes back while CTS is up and keeps pumping meanwhile; otherwise
// the event that drops CTS at 500 ms could not run.
TEST_F(CommLinkTest, RS485SendWaitsForCtsToDropWhilePumping) {
    fake.SetRS485Mode(true);
    fake.Cts = true;
    // If the event at 250 ms never ran, this would still be 99 and the check for 0 would fail.
    size_t writtenMidway = 99;
    fake.At(250, [&] { writtenMidway = fake.Written.size(); });
    fake.At(500, [&] { fake.Cts = false; });

    SendLinkMessage(link, Framed(PositiveReply));

    EXPECT_EQ(writtenMidway, 0u);
    EXPECT_EQ(fake.Now(), 500);
    EXPECT_EQ(fake.SentIds(), std::vector<int>{PositiveReply});
}

TEST_F(CommLinkTest, SendOnAClosedPortIsDropped) {
    fake.Close();
    SendLinkMessage(link, Framed(PositiveReply));
    SendBaudChange(link, 115200);
    EXPECT_TRUE(fake.Written.empty());
    EXPECT_FALSE(fake.IsOpen());
}

// A successful open clears the caller's old text; a failed one replaces it. Port is set even when
// opening fails, so a non-null Port does not mean an open one.
TEST(CommLinkOpen, ErrorTexts) {
    struct Row {
        const char* name;
        TFakePort::TOpenOutcome outcome;
        bool opened;
        std::string text;
    };
    const Row rows[] = {
        {"opens", TFakePort::TOpenOutcome::Ok, true, ""},
        {"held by another program", TFakePort::TOpenOutcome::InUse, false,
         "The chosen COM port is in use or not available"},
        {"no such device", TFakePort::TOpenOutcome::Missing, false,
         "Unable to start communication: COM port error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TFakePort fake;
        fake.OpenOutcome = row.outcome;
        TCommLink link;
        InitCommLink(link, fake);
        std::string text = "left over";
        EXPECT_EQ(OpenLink(link, fake, text), row.opened);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(fake.IsOpen(), row.opened);
        EXPECT_EQ(link.Port, &fake);
        EXPECT_EQ(link.Active, 0);
    }
}

// The request goes out first, then the port switches; a switch midway would send the rest of the
// frame at the new rate. Asking for the current rate still sends the frame but leaves the port
// alone. 14400 goes out with code 1, as 19200 does, yet the port moves to 14400.
TEST(CommLink, BaudChangeGoesOutAtTheOldRate) {
    struct Row {
        const char* name;
        int32_t rate;
        uint8_t code;
        bool rateChanges;
    };
    const Row rows[] = {
        {"115200", 115200, 5, true},
        {"9600", 9600, 0, true},
        {"38400", 38400, 3, true},
        {"57600", 57600, 4, true},
        {"19200 is the current rate", 19200, 1, false},
        {"14400 is not in the table", 14400, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRig rig;
        TFakePort& fake = rig.fake;
        SetLinkBaud(rig.link, 19200);

        SendBaudChange(rig.link, row.rate);

        ASSERT_EQ(fake.Sent.size(), 1u);
        const TLinkMessage& sent = fake.Sent[0];
        ASSERT_EQ(sent.Count, 3);
        EXPECT_EQ(sent.Bytes[0], 0x09);
        EXPECT_EQ(sent.Bytes[1], 0x00);
        EXPECT_EQ(sent.Bytes[2], row.code);
        EXPECT_EQ(fake.Baud(), row.rate);
        if (row.rateChanges) {
            // The whole frame was queued before the rate changed.
            ASSERT_EQ(fake.BaudChanges.size(), 1u);
            // `second` is the number of bytes written when the rate changed. Equal to the final
            // count, it shows that none followed.
            EXPECT_EQ(fake.BaudChanges[0].second, fake.Written.size());
        } else {
            EXPECT_TRUE(fake.BaudChanges.empty());
        }
    }
}

// The message bytes 09 00 05 follow three leading bytes and precede two closing ones: 3 + 3 + 2 =
// 8, the count at which the rate change is noted.
TEST_F(CommLinkTest, BaudChangeTo115200Frame) {
    SendBaudChange(link, 115200);
    const std::vector<uint8_t> expected = {0xBA, 0x7F, 0x01, 0x09, 0x00, 0x05, 0x72, 0x7E};
    EXPECT_EQ(fake.Written, expected);
    ASSERT_EQ(fake.BaudChanges.size(), 1u);
    EXPECT_EQ(fake.BaudChanges[0], std::make_pair(int32_t{115200}, size_t{8}));
}

} // namespace
