#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/PortChoice.h"
#include "texts/OperatorTexts.h"

// The serial port component the link sits on. Implementations: the Qt one in
// platform/qt, and the in-memory fake of the tests.

// Any failure to open the port. The text reads "device: reason", the reason
// keeping the system's own message.
class EPortError : public std::runtime_error {
  public:
    // what() says it in English.
    explicit EPortError(const TOperatorText& message)
        : std::runtime_error(ComposeText(message)), m_Message(message) {}
    explicit EPortError(const std::string& words) : EPortError(Verbatim(words)) {}

    // As the operator reads it, in any language.
    const TOperatorText& Message() const { return m_Message; }

  private:
    TOperatorText m_Message;
};

// The port exists but another program (or this one) holds it, or the system
// refuses access to it.
class EPortInUse : public EPortError {
  public:
    using EPortError::EPortError;
};

// What opening the port found of the adapter's latency: a USB adapter holds a
// short reply until its latency timer runs out.
struct TAdapterLatency {
    // For support: "ftdi_sio: latency timer 1 ms", "cp210x: no host-settable
    // timer", "pseudo-terminal: not applicable"; empty before an open.
    std::string Report;
    // The timer as read back, in ms; 0 where the host sets none or it could
    // not be read.
    int TimerMs = 0;
    // The kernel's name of the line ("ttyUSB0").
    std::string Line;
};

// Bytes and the line's set-up; the time is the message pump's.
class TPortComponent {
  public:
    virtual ~TPortComponent() = default;

    // Throws EPortInUse when the device is held elsewhere, EPortError otherwise.
    virtual void Open() = 0;
    // Stops all traffic; does nothing when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The line hung up under the open port (an adapter unplugged, its device
    // node gone, the far end of a pseudo-terminal closed): true from then until
    // the next Open, also once the port has closed itself. An event reaches the
    // message pump when it happens, so a wait that asks after every batch of
    // events ends at once. A Close asked for is no hang-up.
    virtual bool HungUp() = 0;

    // The port the next Open opens: its Device; its Name in what is reported.
    virtual void SetPort(const TPortChoice& port) = 0;
    virtual const TPortChoice& Port() const = 0;
    // On an open port the new rate takes effect only after the queued bytes
    // have left the line. Setting the current rate does nothing.
    virtual void SetBaud(int32_t rate) = 0;
    virtual int32_t Baud() const = 0;
    virtual void SetRS485Mode(bool on) = 0;
    virtual bool RS485Mode() const = 0;

    // Never blocks.
    virtual bool CharReady() = 0;
    // Only after CharReady.
    virtual uint8_t GetChar() = 0;
    // Queues the bytes and returns without waiting for them to leave.
    virtual void PutBlock(const uint8_t* data, int count) = 0;
    virtual int OutBuffFree() = 0;
    virtual int OutBuffUsed() = 0;
    virtual bool CTS() = 0;
    virtual void FlushInBuffer() = 0;
    virtual void FlushOutBuffer() = 0;

    // Of the last successful Open.
    virtual TAdapterLatency AdapterLatency() const { return {}; }
};
