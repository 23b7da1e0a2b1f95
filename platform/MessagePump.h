#pragma once
#include <cstdint>
#include <functional>

constexpr int32_t TickMilliseconds = 55;

// The window system's message queue, as the long operations see it.
class TMessagePump {
  public:
    virtual ~TMessagePump() = default;
    // Handles every pending event, then returns.
    virtual void ProcessMessages() = 0;
    // Blocks until at least one event is pending (serial data, a timer,
    // operator input), then handles the pending events.
    virtual void WaitAndProcessMessages() = 0;
    // Waits until more than `ticks` ticks have passed, dispatching events.
    virtual void DelayTicks(int32_t ticks) = 0;
    // As DelayTicks, but also over as soon as `keepWaiting` answers false; it
    // is asked after every batch of events, so an event that makes it false
    // (Stop) ends the wait there. A pump that cannot tell waits the whole time.
    virtual void DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) {
        if (keepWaiting())
            DelayTicks(ticks);
    }
    // Milliseconds of a monotonic clock divided by 55.
    virtual int64_t TickCount() = 0;

    // Timer triggers count ticks. `expired` runs once per expiry of the active
    // trigger, through the event queue, never from the call that arms it.
    // Returns 0 when no trigger can be made.
    virtual int AddTimerTrigger(std::function<void()> expired) = 0;
    // With activate the trigger restarts and expires once more than `ticks`
    // ticks have passed (0 keeps its previous interval); without, it stops.
    virtual void SetTimerTrigger(int handle, int32_t ticks, bool activate) = 0;
    // Allowed from the trigger's own expiry.
    virtual void RemoveTrigger(int handle) = 0;
};
