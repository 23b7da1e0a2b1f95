#include "multiradio/AutoStartBench.h"

#include <chrono>

#include "passwords/PasswordInput.h"

namespace {

// Finer than the poll interval, so that a slot is asked soon after it may be;
// the policy keeps the interval.
constexpr int TickMs = 250;

} // namespace

TAutoStartBench::TAutoStartBench(bool enabled, QObject* parent)
    : QObject(parent), m_Policy(enabled) {
    m_Ticks.setInterval(TickMs);
    connect(&m_Ticks, &QTimer::timeout, this, &TAutoStartBench::Poll);
}

TAutoStartBench::~TAutoStartBench() {
    ForgetPassword();
}

void TAutoStartBench::ForgetPassword() {
    if (m_Password)
        WipePassword(*m_Password);
    m_Password.reset();
}

void TAutoStartBench::Begin(TRadioBench& bench, const std::string& password) {
    if (!Enabled() || Active() || bench.Count() == 0)
        return;
    m_Policy.Begin(bench.Count());
    m_Command = bench.Radio(0).Command();
    m_Password.emplace(password);
    m_Slots.clear();
    m_Slots.resize(bench.Count());
    for (size_t i = 0; i < bench.Count(); ++i) {
        m_Slots[i].Port = bench.Radio(i).Port();
        Watch(i, bench.Radio(i));
    }
    m_Ending = false;
    m_Ticks.start();
}

void TAutoStartBench::Watch(size_t slot, TBenchRadio& update) {
    connect(&update, &TBenchRadio::EventReceived, this, [this, slot](const TRadioEvent& event) {
        if (event.Kind == ekRadioRead && !event.AfterUpdate)
            m_Policy.SerialRead(slot, event.SerialNumber);
    });
    connect(&update, &TBenchRadio::RadioFinished, this, [this, slot, &update] {
        const TAutoStartSlot before = m_Policy.State(slot);
        m_Policy.UpdateEnded(slot, update.Outcome() == soSuccess);
        // Once whoever shows the radio has shown its end.
        QTimer::singleShot(0, this, [this, slot, before] { Show(slot, before); });
        EndedWhenIdle();
    });
}

void TAutoStartBench::Poll() {
    for (const size_t slot : m_Policy.SlotsToPoll(std::chrono::steady_clock::now())) {
        TBenchCommand versions = m_Command;
        versions.Command = QStringLiteral("versions");
        versions.Boot = false;
        versions.Unrecorded = true;
        auto* poll = new TBenchRadio(m_Slots[slot].Port, versions, this);
        m_Slots[slot].Poll = poll;
        m_Slots[slot].PollSerial.reset();
        connect(poll, &TBenchRadio::EventReceived, this, [this, slot](const TRadioEvent& event) {
            if (event.Kind == ekRadioRead)
                m_Slots[slot].PollSerial = event.SerialNumber;
        });
        connect(poll, &TBenchRadio::RadioFinished, this,
                [this, slot, poll] { PollAnswered(slot, poll); });
        poll->Start(std::nullopt);
    }
}

void TAutoStartBench::PollAnswered(size_t slot, TBenchRadio* poll) {
    TSlot& polled = m_Slots[slot];
    polled.Poll = nullptr;
    poll->deleteLater();
    // A readout that failed, for whatever reason, found no radio to update.
    const std::optional<std::string> serialNumber =
        poll->Outcome() == soSuccess ? polled.PollSerial : std::nullopt;
    const TAutoStartSlot before = m_Policy.State(slot);
    if (m_Policy.PollEnded(slot, serialNumber))
        StartUpdate(slot);
    else
        Show(slot, before);
    emit SlotPolled(slot);
    EndedWhenIdle();
}

void TAutoStartBench::StartUpdate(size_t slot) {
    TSlot& updating = m_Slots[slot];
    updating.Update = std::make_unique<TBenchRadio>(updating.Port, m_Command);
    Watch(slot, *updating.Update);
    emit SlotChanged(slot, asUpdating);
    // Before it starts, so that whoever shows it sees every event.
    emit UpdateStarted(slot, updating.Update.get());
    updating.Update->Start(m_Password);
}

void TAutoStartBench::Show(size_t slot, TAutoStartSlot before) {
    if (m_Policy.Active() && m_Policy.State(slot) != before)
        emit SlotChanged(slot, m_Policy.State(slot));
}

void TAutoStartBench::End() {
    // Once: a second End while the processes end changes nothing.
    if (!m_Policy.Active())
        return;
    m_Policy.End();
    m_Ticks.stop();
    ForgetPassword();
    m_Ending = true;
    for (TSlot& slot : m_Slots) {
        if (slot.Poll)
            slot.Poll->Stop();
        if (slot.Update)
            slot.Update->Stop();
    }
    EndedWhenIdle(true);
}

bool TAutoStartBench::ProcessesRunning() const {
    for (const TSlot& slot : m_Slots)
        if (slot.Poll || (slot.Update && slot.Update->Running()))
            return true;
    return false;
}

bool TAutoStartBench::Active() const {
    return m_Policy.Active() || m_Ending || ProcessesRunning();
}

void TAutoStartBench::EndedWhenIdle(bool fromEnd) {
    if (!m_Ending || ProcessesRunning())
        return;
    const auto ended = [this] {
        m_Ending = false;
        emit Ended();
    };
    // Never from inside End: its caller may be closing the window. Else at
    // once, as the last process ends, as the bench's own radios do.
    if (fromEnd)
        QTimer::singleShot(0, this, ended);
    else
        ended();
}
