#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "link/MessageCatalogue.h"
#include "platform/MessagePump.h"
#include "platform/PortComponent.h"
#include "tools/virtual-radio/RadioFrames.h"

// An in-memory serial port and message pump on a simulated clock: a wait of
// 270 ticks passes in microseconds. The radio end is a script that sees every
// message the host frames and schedules reply bytes.
class TFakePort final : public TPortComponent, public TMessagePump {
  public:
    // --- test controls ---
    enum class TOpenOutcome { Ok, InUse, Missing };
    TOpenOutcome OpenOutcome = TOpenOutcome::Ok;
    bool HandOutNoTrigger = false; // AddTimerTrigger returns 0 (the pump's)
    bool Cts = false;
    int OutBufferFree = 4096;
    int OpenAttempts = 0;    // every Open(), whatever its outcome
    TAdapterLatency Latency; // what AdapterLatency reports

    // Every message the host sent, decoded from its frames (framed mode).
    std::vector<TLinkMessage> Sent;
    // Every byte the host queued, raw.
    std::vector<uint8_t> Written;
    // The radio: called for each host message framed on the wire.
    std::function<void(const TLinkMessage&)> Radio;
    // Called after each raw block is queued (raw-mode tests).
    std::function<void(const uint8_t*, int)> OnRawBytes;
    // Rate changes as (rate, how many bytes had been written when it happened).
    std::vector<std::pair<int32_t, size_t>> BaudChanges;
    std::vector<int32_t> Delays; // DelayTicks and DelayTicksWhile calls
    int Pumps = 0;

    int64_t Now() const { return m_Now; }
    // Bytes reach the host's input buffer `afterMs` from now.
    void Deliver(const std::vector<uint8_t>& bytes, int64_t afterMs = 1);
    // Radio reply: catalogue message `id` with its payload.
    void Reply(int id, const std::vector<uint8_t>& payload = {}, int64_t afterMs = 1);
    // Something the operator or the system does at a moment (Stop, a close...).
    void At(int64_t timeMs, std::function<void()> action);
    // Ids of the sent messages, looked up by framed opcode (first match in the catalogue).
    std::vector<int> SentIds() const;
    size_t PendingInput() const { return m_Input.size(); }
    // The line drops as when the cable is pulled: the port closes by itself
    // and says it hung up until the next Open. Call it from an At action, so
    // it reaches the host as an event does.
    void HangUp();

    // --- TPortComponent ---
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return m_Open; }
    bool HungUp() override { return m_HungUp; }
    void SetPort(const TPortChoice& port) override { m_Choice = port; }
    const TPortChoice& Port() const override { return m_Choice; }
    void SetBaud(int32_t rate) override;
    int32_t Baud() const override { return m_Baud; }
    void SetRS485Mode(bool on) override { m_RS485 = on; }
    bool RS485Mode() const override { return m_RS485; }
    TAdapterLatency AdapterLatency() const override { return Latency; }
    bool CharReady() override;
    uint8_t GetChar() override;
    void PutBlock(const uint8_t* data, int count) override;
    int OutBuffFree() override { return OutBufferFree; }
    int OutBuffUsed() override { return 0; }
    bool CTS() override { return Cts; }
    void FlushInBuffer() override { m_Input.clear(); }
    void FlushOutBuffer() override {}

    // --- TMessagePump ---
    void ProcessMessages() override;
    void WaitAndProcessMessages() override;
    void DelayTicks(int32_t ticks) override;
    void DelayTicksWhile(int32_t ticks, const std::function<bool()>& keepWaiting) override;
    int64_t TickCount() override { return m_Now / TickMilliseconds; }
    int AddTimerTrigger(std::function<void()> expired) override;
    void SetTimerTrigger(int handle, int32_t ticks, bool activate) override;
    void RemoveTrigger(int handle) override;

    // A wait with nothing scheduled would never end: the test is wrong.
    int64_t GiveUpAfterMs = 24LL * 3600 * 1000;

  private:
    struct TTrigger {
        std::function<void()> expired;
        int32_t ticks = 0;
        bool active = false;
        int64_t expiresAt = 0;
    };
    int64_t NextEventTime() const;
    void RunDue();

    int64_t m_Now = 0;
    bool m_Open = false;
    bool m_HungUp = false;
    TPortChoice m_Choice;
    int32_t m_Baud = 19200;
    bool m_RS485 = false;
    std::deque<uint8_t> m_Input;
    std::multimap<int64_t, std::vector<uint8_t>> m_Arrivals;
    std::multimap<int64_t, std::function<void()>> m_Actions;
    std::map<int, TTrigger> m_Triggers;
    int m_NextHandle = 1;
    HostFrameReader m_Reader;
};
