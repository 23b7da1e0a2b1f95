#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a slot of a hands-free bench shows.
enum TAutoStartSlot : int32_t {
    asWaiting,  // no radio known on it: polled for one
    asUpdating, // an update runs on it
    asDone,     // its radio was updated in this run and is still there
    asFailed,   // its radio's update failed in this run and is still there
};

// The hands-free bench's decisions, without processes or clocks of its own:
// after the bench's Start, each slot that is not updating is asked which radio
// it holds, at most once every PollInterval, and a radio whose serial number
// this run has not met starts its update. A radio met before (updated, failed
// or stopped) is not updated again by itself, on any slot: only the
// technician's Start does that.
class TAutoStartPolicy {
  public:
    using TTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds PollInterval{2000};

    // Whether the setting's text turns hands-free on: only "true", in any
    // case and between spaces; missing or anything else is off.
    static bool EnabledBy(std::string_view setting);

    explicit TAutoStartPolicy(bool enabled) : m_Enabled(enabled) {}

    bool Enabled() const { return m_Enabled; }
    // The bench's Start has begun updating `slots` slots. Nothing happens
    // while hands-free is off.
    void Begin(size_t slots);
    // Stop All, or the bench closing: nothing more is polled or started.
    void End();
    bool Active() const { return m_Active; }

    // The slots to poll now; each is taken to be polling from `now` until
    // PollEnded.
    std::vector<size_t> SlotsToPoll(TTime now);
    // A poll's answer: the serial number of the radio that answered, or none
    // when none did. True: start the radio's update now; the slot is updating
    // from here on.
    bool PollEnded(size_t slot, const std::optional<std::string>& serialNumber);
    // An update on `slot` read its radio's serial number.
    void SerialRead(size_t slot, const std::string& serialNumber);
    void UpdateEnded(size_t slot, bool succeeded);

    TAutoStartSlot State(size_t slot) const { return m_Slots.at(slot).State; }
    bool Polling(size_t slot) const { return m_Slots.at(slot).Polling; }

  private:
    struct TSlot {
        TAutoStartSlot State = asUpdating;
        bool Polling = false;
        std::optional<TTime> LastPoll;
        // The serial number its current update read.
        std::optional<std::string> Updating;
        // Its update ended before the radio said who it is: the next radio
        // that answers is taken to be that one.
        bool TakeNextAsEnded = false;
    };

    bool m_Enabled;
    bool m_Active = false;
    std::vector<TSlot> m_Slots;
    // Every radio this run met, and whether its update succeeded.
    std::map<std::string, bool> m_Met;
};
