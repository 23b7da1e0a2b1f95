// The hands-free bench's decisions on a simulated clock: which slot is asked
// for its radio when, and which radio starts an update by itself.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "multiradio/AutoStartPolicy.h"

namespace {

using namespace std::chrono_literals;
using TTime = TAutoStartPolicy::TTime;

// The simulated clock starts an hour past the epoch, so no time handed to the policy equals a
// default-constructed TTime.
const TTime Start = TTime{} + 1h;

// Letter case and blanks around the word are ignored, but the word itself must match whole: "tru",
// "truer" and "t rue" all stay off.
TEST(AutoStartPolicy, OnlyTrueTurnsItOn) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},       {"true", true},   {"TRUE", true}, {"True", true},
        {" true\t", true}, {"false", false}, {"yes", false}, {"1", false},
        {"on", false},     {"truer", false}, {"tru", false}, {"t rue", false},
    };
    for (const auto& [setting, on] : cases)
        EXPECT_EQ(TAutoStartPolicy::EnabledBy(setting), on) << '"' << setting << '"';
}

TEST(AutoStartPolicy, OffByDefaultItNeitherPollsNorStarts) {
    TAutoStartPolicy policy(TAutoStartPolicy::EnabledBy(""));
    policy.Begin(2);
    EXPECT_FALSE(policy.Active());
    for (auto later = 0s; later < 60s; later += 1s)
        EXPECT_TRUE(policy.SlotsToPoll(Start + later).empty());
    // A serial number not met before would start an update if the policy were on, so the false
    // here comes from the setting alone.
    EXPECT_FALSE(policy.PollEnded(0, "0A-00-FF-10-01-02-03-01"));
}

// However long a poll takes, a slot's polls begin at least the interval
// apart, and the next follows soon after the interval allows it.
TEST(AutoStartPolicy, ASlotIsPolledAtMostOnceEveryTwoSeconds) {
    // The lengths lie on both sides of the interval. An answer is looked for only at the start of
    // a tick, so even the 0 ms poll is answered one tick, 100 ms, after it began.
    const std::chrono::milliseconds pollLengths[] = {0ms, 40ms, 1999ms, 2000ms, 3500ms, 9000ms};
    constexpr auto tick = 100ms;
    for (const auto length : pollLengths) {
        TAutoStartPolicy policy(true);
        policy.Begin(2);
        // After Begin a slot counts as being updated and is not polled until its update ends. One
        // slot ends well and the other badly, because polling must go on after either.
        policy.UpdateEnded(0, true);
        policy.UpdateEnded(1, false);
        std::map<size_t, std::vector<TTime>> begun;
        std::map<size_t, TTime> answerAt;
        for (TTime now = Start; now < Start + 60s; now += tick) {
            // Answers due by now are delivered before the policy is asked again, so a slot whose
            // poll has just ended can be handed out in the same tick. erase returns the next
            // iterator, which keeps the walk valid.
            for (auto it = answerAt.begin(); it != answerAt.end();) {
                if (it->second <= now) {
                    EXPECT_FALSE(policy.PollEnded(it->first, std::nullopt));
                    it = answerAt.erase(it);
                } else {
                    ++it;
                }
            }
            for (const size_t slot : policy.SlotsToPoll(now)) {
                // An entry in answerAt means a poll is still running, and the policy must hold the
                // slot back until PollEnded is called for it.
                EXPECT_FALSE(answerAt.count(slot)) << "a slot polled while its poll runs";
                begun[slot].push_back(now);
                answerAt[slot] = now + length;
            }
        }
        for (size_t slot : {size_t{0}, size_t{1}}) {
            const std::vector<TTime>& polls = begun[slot];
            // With fewer than two polls the loop below would compare nothing and pass, so a slot
            // that falls silent fails here.
            ASSERT_GE(polls.size(), 2u) << length.count() << " ms, slot " << slot;
            for (size_t i = 1; i < polls.size(); ++i) {
                const auto gap = polls[i] - polls[i - 1];
                EXPECT_GE(gap, TAutoStartPolicy::PollInterval) << length.count() << " ms";
                // The next poll may wait for the interval or for the running poll, whichever is
                // longer, plus two ticks for the coarse clock: a 9000 ms poll that outlasts the
                // interval allows a gap of 9200 ms. The duration type is spelled out because
                // std::max needs both arguments of one type.
                EXPECT_LE(gap, std::max<std::chrono::nanoseconds>(TAutoStartPolicy::PollInterval,
                                                                  length) +
                                   2 * tick)
                    << length.count() << " ms";
            }
        }
    }
}

// One slot's story, a step a word: "read S" (its update read serial S),
// "ok" / "failed" (its update ended so), "poll S" / "poll -" (a poll found S,
// or no radio; "poll ''" a radio without a serial number), each poll
// followed by what comes of it: "start" or the slot's state.
struct TStory {
    const char* Name;
    // A step is split at its blank, so a serial number or an expected word cannot contain one.
    std::vector<std::string> Steps;
};

const TStory Stories[] = {
    {"a new serial number starts its update",
     {"read A", "ok", "poll A=done", "poll -=waiting", "poll B=start", "read B", "ok",
      "poll B=done"}},
    {"a new radio swapped in between two polls starts at once",
     {"read A", "ok", "poll A=done", "poll B=start"}},
    {"the same serial number is not updated again",
     {"read A", "ok", "poll A=done", "poll A=done", "poll A=done"}},
    {"a radio plugged back in after it left is not updated again",
     {"read A", "ok", "poll -=waiting", "poll A=done"}},
    {"a failed radio is not retried by itself",
     {"read A", "failed", "poll A=failed", "poll -=waiting", "poll A=failed"}},
    {"a radio whose own hands-free update failed is not retried",
     {"read A", "ok", "poll B=start", "read B", "failed", "poll B=failed", "poll -=waiting",
      "poll B=failed", "poll C=start"}},
    {"an update that ended before the radio said who it is: the radio still there is that one",
     {"failed", "poll C=failed", "poll C=failed", "poll -=waiting", "poll D=start"}},
    {"an update that ended before the radio said who it is, with no radio left: the next is new",
     {"failed", "poll -=waiting", "poll C=start"}},
    {"a radio that cannot say who it is is not started",
     {"read A", "ok", "poll ''=waiting", "poll ''=waiting"}},
};

// A value without a word gives "?", which no story expects, so it shows up as a failed comparison.
std::string Shown(TAutoStartSlot state) {
    switch (state) {
    case asWaiting:
        return "waiting";
    case asUpdating:
        return "updating";
    case asDone:
        return "done";
    case asFailed:
        return "failed";
    }
    return "?";
}

// Each story gets a policy of its own with one slot, since the policy remembers the radios it has
// met. The steps run in order on that policy, and the clock moves only at a poll.
TEST(AutoStartPolicy, WhichRadiosStartTheirUpdateByThemselves) {
    for (const TStory& story : Stories) {
        SCOPED_TRACE(story.Name);
        TAutoStartPolicy policy(true);
        policy.Begin(1);
        TTime now = Start;
        for (const std::string& step : story.Steps) {
            SCOPED_TRACE(step);
            std::istringstream words(step);
            std::string verb, rest;
            words >> verb >> rest;
            if (verb == "read") {
                policy.SerialRead(0, rest);
            } else if (verb == "ok" || verb == "failed") {
                policy.UpdateEnded(0, verb == "ok");
            } else {
                // Whatever is not another verb has to be "poll", so a misspelt step stops the
                // story instead of being skipped.
                ASSERT_EQ(verb, "poll");
                // For "poll A=done" the rest is "A=done", which gives the serial number "A" and
                // the expected word "done".
                const std::string serial = rest.substr(0, rest.find('='));
                const std::string expected = rest.substr(rest.find('=') + 1);
                // A full interval passes before each poll, so the slot is due again every time.
                now += TAutoStartPolicy::PollInterval;
                // The slot has to be handed out before its answer is given. A story that polled
                // right after a "start", with no "ok" or "failed" between, would stop here because
                // the slot is updating.
                ASSERT_EQ(policy.SlotsToPoll(now), std::vector<size_t>{0});
                // "-" becomes no value, meaning no radio, while '' becomes an empty string,
                // meaning a radio that gave no serial number.
                const bool started = policy.PollEnded(
                    0, serial == "-" ? std::nullopt
                                     : std::optional<std::string>(serial == "''" ? "" : serial));
                EXPECT_EQ(started ? "start" : Shown(policy.State(0)), expected);
                if (started) {
                    EXPECT_EQ(policy.State(0), asUpdating);
                }
            }
        }
    }
}

// Slots being updated are left alone, the ones that are not are asked, and
// a radio met on one slot is met on every other.
TEST(AutoStartPolicy, ASlotBeingUpdatedIsNotPolled) {
    TAutoStartPolicy policy(true);
    policy.Begin(3);
    policy.SerialRead(0, "A");
    policy.SerialRead(1, "B");
    for (auto later = 0s; later < 30s; later += 1s)
        EXPECT_TRUE(policy.SlotsToPoll(Start + later).empty()) << "every slot is updating";

    TTime now = Start + 30s;
    policy.UpdateEnded(0, true);
    EXPECT_EQ(policy.SlotsToPoll(now), std::vector<size_t>{0});
    // C is new to the policy, so its answer starts an update and takes slot 0 out of polling
    // again.
    EXPECT_TRUE(policy.PollEnded(0, "C"));
    for (auto later = 0s; later < 30s; later += 1s)
        EXPECT_TRUE(policy.SlotsToPoll(now + later).empty()) << "slot 0 updates C";

    now += 30s;
    // Slot 2 ends its update without having read a serial number; it is the only slot due now.
    policy.UpdateEnded(2, true);
    EXPECT_EQ(policy.SlotsToPoll(now), std::vector<size_t>{2});
    // A, done on slot 0, moved to slot 2.
    EXPECT_FALSE(policy.PollEnded(2, "A"));
    // The result belongs to the radio, not the slot: A brings its "done" along from slot 0.
    EXPECT_EQ(policy.State(2), asDone);
    // A second radio reporting C while slot 0 updates the first.
    now += TAutoStartPolicy::PollInterval;
    EXPECT_EQ(policy.SlotsToPoll(now), std::vector<size_t>{2});
    EXPECT_FALSE(policy.PollEnded(2, "C"));
    // The answers on slot 2 leave the updates on the other two slots as they were.
    EXPECT_EQ(policy.State(1), asUpdating);
    EXPECT_EQ(policy.State(0), asUpdating);
}

TEST(AutoStartPolicy, AfterTheEndNothingIsPolledOrStarted) {
    TAutoStartPolicy policy(true);
    policy.Begin(1);
    policy.SerialRead(0, "A");
    policy.UpdateEnded(0, true);
    // This leaves a poll outstanding when End is called, the case the late answer below depends
    // on.
    ASSERT_EQ(policy.SlotsToPoll(Start), std::vector<size_t>{0});
    policy.End();
    EXPECT_FALSE(policy.Active());
    // B is new and would have started an update had the policy still been active.
    EXPECT_FALSE(policy.PollEnded(0, "B")) << "a poll that was running when it ended";
    for (auto later = 0s; later < 30s; later += 1s)
        EXPECT_TRUE(policy.SlotsToPoll(Start + later).empty());
}

} // namespace
