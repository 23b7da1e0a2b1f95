/*
 * Simulates a serial port, its timers and the radio behind it on a virtual clock, so tests run
 * without real waiting. Deliver, At and SetTimerTrigger queue work under absolute times in m_Now's
 * milliseconds; the waiting methods move m_Now to the next due time and RunDue carries out what
 * has come due. Bytes written go through a frame reader, and each complete message is recorded and
 * handed to the scripted radio.
 */
#include "tests/support/FakePort.h"

#include <limits>
#include <stdexcept>

void TFakePort::Deliver(const std::vector<uint8_t>& bytes, int64_t afterMs) {
    // Even with a delay of 0 the bytes become readable at the next RunDue, not at once.
    m_Arrivals.emplace(m_Now + afterMs, bytes);
}

void TFakePort::Reply(int id, const std::vector<uint8_t>& payload, int64_t afterMs) {
    Deliver(RadioReply(id, payload), afterMs);
}

void TFakePort::At(int64_t timeMs, std::function<void()> action) {
    m_Actions.emplace(timeMs, std::move(action));
}

std::vector<int> TFakePort::SentIds() const {
    std::vector<int> ids;
    for (const TLinkMessage& message : Sent) {
        // A message that is too short or not in the catalogue yields -1, so the ids stay in step
        // with Sent.
        int id = -1;
        for (const TMessageSpec& spec : MessageCatalogue)
            if (message.Count >= 2 && spec.FramedOp1 == message.Bytes[0] &&
                spec.FramedOp2 == message.Bytes[1]) {
                id = spec.MessageId;
                break;
            }
        ids.push_back(id);
    }
    return ids;
}

void TFakePort::Open() {
    // Counted before the outcome is chosen, so failed attempts count too.
    ++OpenAttempts;
    switch (OpenOutcome) {
    case TOpenOutcome::InUse:
        throw EPortInUse("in use");
    case TOpenOutcome::Missing:
        throw EPortError("no such port");
    case TOpenOutcome::Ok:
        m_Open = true;
        m_HungUp = false;
        break;
    }
}

void TFakePort::HangUp() {
    if (!m_Open)
        return;
    // Close leaves this flag set; the next successful Open clears it.
    m_HungUp = true;
    Close();
}

void TFakePort::Close() {
    m_Open = false;
    m_Input.clear();
    // Replies still under way are lost with the port, while queued actions and timers remain.
    m_Arrivals.clear();
}

void TFakePort::SetBaud(int32_t rate) {
    if (rate == m_Baud)
        return;
    m_Baud = rate;
    // Pairs the rate with the number of bytes written before it: after 12 bytes, the new rate
    // applies from offset 12.
    BaudChanges.emplace_back(rate, Written.size());
}

bool TFakePort::CharReady() {
    return m_Open && !m_Input.empty();
}

uint8_t TFakePort::GetChar() {
    // Call only after CharReady has returned true; front() on an empty queue is undefined.
    const uint8_t byte = m_Input.front();
    m_Input.pop_front();
    return byte;
}

void TFakePort::PutBlock(const uint8_t* data, int count) {
    Written.insert(Written.end(), data, data + count);
    if (OnRawBytes)
        OnRawBytes(data, count);
    for (int i = 0; i < count; ++i)
        if (m_Reader.Feed(data[i]) == HostFrameReader::TEvent::Message) {
            // Recorded before Radio runs, so the radio's script already finds this message in
            // Sent.
            Sent.push_back(m_Reader.Message());
            if (Radio)
                Radio(m_Reader.Message());
        }
}

int TFakePort::AddTimerTrigger(std::function<void()> expired) {
    if (HandOutNoTrigger)
        return 0;
    const int handle = m_NextHandle++;
    m_Triggers[handle].expired = std::move(expired);
    return handle;
}

void TFakePort::SetTimerTrigger(int handle, int32_t ticks, bool activate) {
    auto it = m_Triggers.find(handle);
    if (it == m_Triggers.end())
        return;
    TTrigger& trigger = it->second;
    if (!activate) {
        trigger.active = false;
        return;
    }
    // Zero ticks re-arms the trigger with its previous duration.
    if (ticks != 0)
        trigger.ticks = ticks;
    // For example, 3 ticks set at tick count 10 expire when tick 14 begins.
    trigger.active = true;
    // Expires once more than `ticks` ticks have passed.
    trigger.expiresAt = (TickCount() + trigger.ticks + 1) * TickMilliseconds;
}

void TFakePort::RemoveTrigger(int handle) {
    m_Triggers.erase(handle);
}

int64_t TFakePort::NextEventTime() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    if (!m_Arrivals.empty())
        next = std::min(next, m_Arrivals.begin()->first);
    if (!m_Actions.empty())
        next = std::min(next, m_Actions.begin()->first);
    for (const auto& [handle, trigger] : m_Triggers)
        if (trigger.active)
            next = std::min(next, trigger.expiresAt);
    return next;
}

void TFakePort::RunDue() {
    ++Pumps;
    // Arrivals come first, so bytes due at the same moment as a timeout are readable before its
    // handler runs.
    while (!m_Arrivals.empty() && m_Arrivals.begin()->first <= m_Now) {
        auto node = m_Arrivals.extract(m_Arrivals.begin());
        if (m_Open)
            m_Input.insert(m_Input.end(), node.mapped().begin(), node.mapped().end());
    }
    while (!m_Actions.empty() && m_Actions.begin()->first <= m_Now) {
        // Taken out of the queue before it runs, so the action may schedule others; those already
        // due run in this same loop.
        auto node = m_Actions.extract(m_Actions.begin());
        node.mapped()();
    }
    // By handle, looked up afresh: a handler may remove a trigger.
    for (auto it = m_Triggers.begin(); it != m_Triggers.end();) {
        const int handle = it->first;
        if (it->second.active && it->second.expiresAt <= m_Now) {
            // Cleared before the call, so that a handler can re-arm its own trigger.
            it->second.active = false;
            // A copy, because a handler that removes its own trigger would otherwise destroy the
            // function while it runs.
            const std::function<void()> expired = it->second.expired;
            if (expired)
                expired();
        }
        it = m_Triggers.upper_bound(handle);
    }
}

void TFakePort::ProcessMessages() {
    RunDue();
}

void TFakePort::WaitAndProcessMessages() {
    const int64_t next = NextEventTime();
    if (next == std::numeric_limits<int64_t>::max() || next > GiveUpAfterMs)
        throw std::logic_error("fake port: a wait that nothing can end");
    // An overdue event leaves the clock where it is; time never runs backwards.
    if (next > m_Now)
        m_Now = next;
    RunDue();
}

void TFakePort::DelayTicks(int32_t ticks) {
    DelayTicksWhile(ticks, [] { return true; });
}

void TFakePort::DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) {
    Delays.push_back(ticks);
    const int64_t end = (TickCount() + ticks + 1) * TickMilliseconds;
    while (m_Now < end && keepWaiting()) {
        // Steps from event to event, never past the end: from 100 with an event at 130 and the end
        // at 165, the clock goes to 130, then 165. keepWaiting is asked again after each step, so
        // a wait can end early.
        m_Now = std::min(end, std::max(m_Now, NextEventTime()));
        RunDue();
    }
}
