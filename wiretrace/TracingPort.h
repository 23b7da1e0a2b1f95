#pragma once
#include "platform/PortComponent.h"
#include "wiretrace/WireTrace.h"

// A port that passes every call to another and writes what crosses the wire,
// and the opening, closing, rate, RS-485 and flush events, to a trace.
// Exceptions from the inner port pass through unchanged after a note.
// The trace's lines and notes name the port as the technician named it.
class TTracingPort final : public TPortComponent {
  public:
    TTracingPort(TPortComponent& inner, TWireTrace& trace) : m_Inner(inner), m_Trace(trace) {}
    TTracingPort(const TTracingPort&) = delete;
    TTracingPort& operator=(const TTracingPort&) = delete;

    void Open() override;
    void Close() override;
    bool IsOpen() const override { return m_Inner.IsOpen(); }
    bool HungUp() override { return m_Inner.HungUp(); }
    void SetPort(const TPortChoice& port) override { m_Inner.SetPort(port); }
    const TPortChoice& Port() const override { return m_Inner.Port(); }
    void SetBaud(int32_t rate) override;
    int32_t Baud() const override { return m_Inner.Baud(); }
    void SetRS485Mode(bool on) override;
    bool RS485Mode() const override { return m_Inner.RS485Mode(); }
    TAdapterLatency AdapterLatency() const override { return m_Inner.AdapterLatency(); }

    bool CharReady() override { return m_Inner.CharReady(); }
    uint8_t GetChar() override;
    void PutBlock(const uint8_t* data, int count) override;
    int OutBuffFree() override { return m_Inner.OutBuffFree(); }
    int OutBuffUsed() override { return m_Inner.OutBuffUsed(); }
    bool CTS() override { return m_Inner.CTS(); }
    void FlushInBuffer() override;
    void FlushOutBuffer() override;

  private:
    const std::string& Name() const;

    TPortComponent& m_Inner;
    TWireTrace& m_Trace;
};
