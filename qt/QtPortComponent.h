#pragma once
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "platform/DeviceLock.h"
#include "platform/PortComponent.h"

// The serial port component on QSerialPort, with a few native calls on its
// descriptor for what Qt does not offer: the exclusive lock, the kernel's
// output queue, low latency and RS-485.
class TQtPortComponent final : public QObject, public TPortComponent {
    Q_OBJECT
  public:
    explicit TQtPortComponent(QObject* parent = nullptr);
    ~TQtPortComponent() override;

    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    bool HungUp() override;

    void SetPort(const TPortChoice& port) override { m_Choice = port; }
    const TPortChoice& Port() const override { return m_Choice; }
    void SetBaud(int32_t rate) override;
    int32_t Baud() const override { return m_Baud; }
    void SetRS485Mode(bool on) override;
    bool RS485Mode() const override { return m_RS485; }

    bool CharReady() override;
    uint8_t GetChar() override;
    void PutBlock(const uint8_t* data, int count) override;
    int OutBuffFree() override;
    int OutBuffUsed() override;
    bool CTS() override;
    void FlushInBuffer() override;
    void FlushOutBuffer() override;

    TAdapterLatency AdapterLatency() const override { return m_Latency; }
    // Where sysfs is read for the adapter's driver and latency timer.
    void SetSysfsRoot(std::string root) { m_SysfsRoot = std::move(root); }
    // Where the lock by device number is taken.
    void SetLockDirectory(std::string directory) { m_LockDirectory = std::move(directory); }

    static constexpr int OutputBufferSize = 4096;

    // The clock the waits for the line to empty run on (before a rate change
    // and before the close puts the line's first settings back); tests put a
    // simulated one here.
    using TClock = std::chrono::steady_clock;
    struct TDrainClock {
        std::function<TClock::time_point()> Now;
        std::function<void(TClock::time_point)> SleepUntil;
    };
    void SetDrainClock(TDrainClock clock) { m_Clock = std::move(clock); }
    static TDrainClock SystemDrainClock();

  private:
    void DropQueuedOutput();
    // When the line will be free at the latest.
    TClock::time_point LineFreeBound() const;

    // Sets the low-latency flag, reads it back and finds the adapter's timer.
    void AskLowLatency(int fd, const std::string& device);
    void ApplyRS485();
    void SetRts(bool on);
    int KernelOutputQueue() const;
    // Waits, bounded, until every queued byte has left at the current rate.
    void DrainOutput();
    // The line is gone: every wait ends, and the port closes at the next turn.
    void LineHungUp();
    void PortError(QSerialPort::SerialPortError error);
    void ReleaseRtsWhenSent();

    QSerialPort m_Port;
    TPortChoice m_Choice;
    int32_t m_Baud = 19200;
    bool m_RS485 = false;
    // RS-485 without the driver's help: RTS is raised here around each send.
    bool m_RtsByHand = false;
    QTimer m_RtsRelease;
    std::string m_SysfsRoot = "/sys";
    std::string m_LockDirectory = DeviceLockDirectory();
    TDeviceNumberLock m_NumberLock;
    TAdapterLatency m_Latency;
    // Counts opens, so an error reported in one session cannot close a later one.
    int m_Session = 0;
    bool m_HungUp = false;
    TDrainClock m_Clock = SystemDrainClock();
    // When the last byte handed to the system will have left the wire, as far
    // as the rate tells: the UART's FIFO and an adapter's buffer hide it from
    // the kernel's count.
    TClock::time_point m_LineFreeAt{};
};
