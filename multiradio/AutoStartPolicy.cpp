/*
 * Decides for each slot when to ask which radio it holds and whether the answer starts an update.
 * SlotsToPoll hands out the due slots and marks them as polling; PollEnded clears the mark and
 * looks the serial number up in m_Met, the map in which SerialRead and UpdateEnded record what an
 * update learned. The time comes in as an argument, and after End these calls change nothing until
 * the next Begin.
 */
#include "multiradio/AutoStartPolicy.h"

#include <algorithm>
#include <cctype>

bool TAutoStartPolicy::EnabledBy(std::string_view setting) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!setting.empty() && space(setting.front()))
        setting.remove_prefix(1);
    while (!setting.empty() && space(setting.back()))
        setting.remove_suffix(1);
    constexpr std::string_view on = "true";
    return std::equal(setting.begin(), setting.end(), on.begin(), on.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

void TAutoStartPolicy::Begin(size_t slots) {
    if (!m_Enabled)
        return;
    m_Active = true;
    // A new slot stands at asUpdating, so none is due before its first UpdateEnded.
    m_Slots.assign(slots, TSlot{});
    m_Met.clear();
}

void TAutoStartPolicy::End() {
    m_Active = false;
}

std::vector<size_t> TAutoStartPolicy::SlotsToPoll(TTime now) {
    std::vector<size_t> due;
    if (!m_Active)
        return due;
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        TSlot& slot = m_Slots[i];
        if (slot.State == asUpdating || slot.Polling)
            continue;
        // A slot polled at 10.0 s is passed over at 11.9 s and due again at 12.0 s.
        if (slot.LastPoll && now - *slot.LastPoll < PollInterval)
            continue;
        slot.Polling = true;
        slot.LastPoll = now;
        due.push_back(i);
    }
    return due;
}

bool TAutoStartPolicy::PollEnded(size_t slot, const std::optional<std::string>& serialNumber) {
    if (!m_Active)
        return false;
    TSlot& polled = m_Slots.at(slot);
    polled.Polling = false;
    if (polled.State == asUpdating)
        return false;
    // A radio that cannot say who it is cannot be told from the one before.
    if (!serialNumber || serialNumber->empty()) {
        polled.State = asWaiting;
        polled.TakeNextAsEnded = false;
        return false;
    }
    // The update ended without a serial number, so its outcome goes to the radio that answers now;
    // emplace leaves an earlier entry for that radio as it was.
    if (polled.TakeNextAsEnded) {
        polled.TakeNextAsEnded = false;
        m_Met.emplace(*serialNumber, polled.State == asDone);
    }
    if (const auto met = m_Met.find(*serialNumber); met != m_Met.end()) {
        polled.State = met->second ? asDone : asFailed;
        return false;
    }
    polled.State = asUpdating;
    polled.Updating = *serialNumber;
    // Met from its start: one that fails is not started again.
    m_Met.emplace(*serialNumber, false);
    return true;
}

void TAutoStartPolicy::SerialRead(size_t slot, const std::string& serialNumber) {
    if (!m_Active || serialNumber.empty())
        return;
    TSlot& updating = m_Slots.at(slot);
    updating.Updating = serialNumber;
    m_Met.emplace(serialNumber, false);
}

void TAutoStartPolicy::UpdateEnded(size_t slot, bool succeeded) {
    if (!m_Active)
        return;
    TSlot& ended = m_Slots.at(slot);
    ended.State = succeeded ? asDone : asFailed;
    ended.TakeNextAsEnded = !ended.Updating;
    // Replaces the false entered when the serial number became known, so that a later poll shows
    // asDone after a success.
    if (ended.Updating)
        m_Met[*ended.Updating] = succeeded;
    ended.Updating.reset();
}
