#include "qt/QtPortComponent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "platform/AdapterLatency.h"
#include "platform/PortProbe.h"
#include "qt/QtMessagePump.h"
#include "qt/QtTexts.h"
#include "session/SessionTexts.h"
#include "texts/PlatformTexts.h"

namespace {

using Clock = TQtPortComponent::TClock;

constexpr auto DrainMargin = std::chrono::milliseconds(500);
// The most a UART's FIFO or a USB adapter's transmit buffer holds out of the
// kernel's count (the largest adapters buffer 4 KiB).
constexpr int DeviceBufferBytes = 4096;

// 8N1: ten bits on the wire per byte.
std::chrono::microseconds WireTime(int bytes, int32_t rate) {
    return std::chrono::microseconds(int64_t{bytes} * 10'000'000 / std::max<int32_t>(rate, 1));
}

// The system denying access is what a port held elsewhere looks like.
[[noreturn]] void ThrowOpenError(const std::string& device, TDeviceState state,
                                 const TOperatorText& reason) {
    const TOperatorText text = Text(otFileProblem, {device, reason});
    if (state == dsInUse || state == dsNoPermission)
        throw EPortInUse(text);
    throw EPortError(text);
}

} // namespace

TQtPortComponent::TQtPortComponent(QObject* parent) : QObject(parent) {
    m_RtsRelease.setInterval(1);
    m_RtsRelease.setTimerType(Qt::PreciseTimer);
    connect(&m_RtsRelease, &QTimer::timeout, this, &TQtPortComponent::ReleaseRtsWhenSent);
    connect(&m_Port, &QSerialPort::errorOccurred, this, &TQtPortComponent::PortError);
}

TQtPortComponent::~TQtPortComponent() {
    Close();
}

void TQtPortComponent::Open() {
    if (m_Port.isOpen())
        return;
    if (m_Choice.Device.empty())
        throw EPortError(Text(otNoDeviceForPort, {m_Choice.Name}));
    const std::string device = m_Choice.Device;
    const QString path = QString::fromStdString(device);

    m_Port.setPortName(path);
    m_Port.setBaudRate(m_Baud);
    m_Port.setDataBits(QSerialPort::Data8);
    m_Port.setParity(QSerialPort::NoParity);
    m_Port.setStopBits(QSerialPort::OneStop);
    m_Port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_Port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_Port.error();
        const std::string qtText = m_Port.errorString().toStdString();
        m_Port.clearError();
        // Qt gives the bare system message ("Inappropriate ioctl for device"
        // for a file that is no terminal); the probe says what it means.
        TPortProbe probe = ProbePort(device, m_LockDirectory);
        if (probe.State == dsAvailable) {
            // Refused by Qt alone, such as a lock file of another Qt program.
            probe.State = error == QSerialPort::PermissionError ? dsInUse : dsFailed;
            probe.Reason = Verbatim(qtText);
        }
        ThrowOpenError(device, probe.State, probe.Reason);
    }
    m_Port.clearError();
    ++m_Session;
    m_HungUp = false;
    m_LineFreeAt = {};

    // Qt's lock file stops only Qt programs and TIOCEXCL does not stop root;
    // ProbePort takes the same lock.
    const int fd = m_Port.handle();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        m_Port.close();
        ThrowOpenError(device, DeviceErrorState(error), DeviceErrorText(error, device));
    }
    // The node's flock misses another node of the same device.
    if (const int error = m_NumberLock.Take(fd, m_LockDirectory)) {
        m_Port.close();
        ThrowOpenError(device, DeviceErrorState(error), DeviceErrorText(error, device));
    }

    AskLowLatency(fd, device);

    int lines = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &lines); // pseudo-terminals have no modem lines
    ApplyRS485();
}

void TQtPortComponent::AskLowLatency(int fd, const std::string& device) {
    // USB adapters otherwise hold short replies for their latency timer;
    // ftdi_sio runs it at 1 ms while the flag is set. Any user with the port
    // open may set it.
    serial_struct serial{};
    int error = 0;
    bool kept = false;
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        error = errno;
    } else {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
            error = errno;
        serial_struct readBack{};
        kept = error == 0 && ::ioctl(fd, TIOCGSERIAL, &readBack) == 0 &&
               (readBack.flags & ASYNC_LOW_LATENCY) != 0;
    }
    m_Latency = FindAdapterLatency(m_SysfsRoot, device, error, kept);
}

void TQtPortComponent::Close() {
    if (!m_Port.isOpen())
        return;
    m_RtsRelease.stop();
    m_Port.clear(QSerialPort::Input);
    DropQueuedOutput();
    // Qt's close puts the line's first settings back at once (TCSANOW), under
    // whatever the FIFO or the adapter still holds: the last frame of an
    // update gets its time on the wire first. A line that is gone gets none.
    if (!m_HungUp)
        m_Clock.SleepUntil(LineFreeBound() + WireTime(2, m_Baud));
    m_Port.close();
    m_NumberLock.Release();
    m_Port.clearError();
}

TQtPortComponent::TDrainClock TQtPortComponent::SystemDrainClock() {
    return {[] { return Clock::now(); },
            [](Clock::time_point until) { std::this_thread::sleep_until(until); }};
}

bool TQtPortComponent::HungUp() {
    // Asked before the notifier has reported it too: a hung-up terminal
    // polls POLLHUP or POLLERR, whatever events are asked for.
    if (!m_HungUp && m_Port.isOpen()) {
        pollfd line{m_Port.handle(), 0, 0};
        if (::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            LineHungUp();
    }
    return m_HungUp;
}

void TQtPortComponent::PortError(QSerialPort::SerialPortError error) {
    // The line is gone (adapter unplugged, the other end of a pseudo-terminal
    // closed): reading would spin on end-of-file and queued output could never
    // drain, so a close would wait for ever. A closed port ends the link's wait.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    LineHungUp();
}

void TQtPortComponent::LineHungUp() {
    if (m_HungUp)
        return;
    m_HungUp = true;
    // Later, and only this session: the port must not be closed inside its own notifier.
    QMetaObject::invokeMethod(
        this,
        [this, session = m_Session] {
            if (session == m_Session)
                Close();
        },
        Qt::QueuedConnection);
}

bool TQtPortComponent::IsOpen() const {
    return m_Port.isOpen();
}

void TQtPortComponent::SetBaud(int32_t rate) {
    if (rate == m_Baud)
        return;
    if (m_Port.isOpen()) {
        DrainOutput();
        m_Port.setBaudRate(rate);
        m_Port.clearError();
    }
    m_Baud = rate;
}

void TQtPortComponent::DrainOutput() {
    const Clock::time_point start = m_Clock.Now();
    const int pending = static_cast<int>(m_Port.bytesToWrite()) + KernelOutputQueue();
    const auto onTheWire = WireTime(pending, m_Baud);
    // Plain tcdrain can hang on some USB adapters; this wait has a deadline.
    const Clock::time_point deadline = start + onTheWire + DrainMargin;
    auto remainingMs = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_Clock.Now())
                .count());
    };
    while (m_Port.bytesToWrite() > 0 && remainingMs() > 0) {
        m_Port.flush();
        if (m_Port.bytesToWrite() > 0)
            m_Port.waitForBytesWritten(remainingMs());
    }
    while (KernelOutputQueue() > 0 && m_Clock.Now() < deadline)
        m_Clock.SleepUntil(m_Clock.Now() + std::chrono::microseconds(500));
    // The kernel's count leaves out the UART's FIFO and shift register: give
    // the bytes their time on the wire, plus two characters.
    m_Clock.SleepUntil(std::max(start + onTheWire, LineFreeBound()) + WireTime(2, m_Baud));
    m_Port.clearError();
}

TQtPortComponent::TClock::time_point TQtPortComponent::LineFreeBound() const {
    // The sum of wire times runs ahead of the clock when the other end reads
    // faster than the line rate (a pseudo-terminal, an unpaced test radio),
    // but the line is never busy for longer than the kernel and the device
    // still hold.
    return std::min(m_LineFreeAt,
                    m_Clock.Now() + WireTime(KernelOutputQueue() + DeviceBufferBytes, m_Baud));
}

int TQtPortComponent::KernelOutputQueue() const {
    int queued = 0;
    if (!m_Port.isOpen() || ::ioctl(m_Port.handle(), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void TQtPortComponent::SetRS485Mode(bool on) {
    if (on == m_RS485)
        return;
    m_RS485 = on;
    if (m_Port.isOpen())
        ApplyRS485();
}

void TQtPortComponent::ApplyRS485() {
    const int fd = m_Port.handle();
    serial_rs485 rs485{};
    if (m_RS485)
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    const bool byDriver = ::ioctl(fd, TIOCSRS485, &rs485) == 0;
    m_RtsByHand = m_RS485 && !byDriver;
    if (!m_RS485)
        SetRts(true);
    else if (m_RtsByHand)
        SetRts(false);
}

void TQtPortComponent::SetRts(bool on) {
    int lines = TIOCM_RTS;
    ::ioctl(m_Port.handle(), on ? TIOCMBIS : TIOCMBIC, &lines);
}

bool TQtPortComponent::CharReady() {
    return m_Port.isOpen() && m_Port.bytesAvailable() > 0;
}

uint8_t TQtPortComponent::GetChar() {
    char byte = 0;
    m_Port.getChar(&byte);
    return static_cast<uint8_t>(byte);
}

void TQtPortComponent::PutBlock(const uint8_t* data, int count) {
    if (!m_Port.isOpen() || count <= 0)
        return;
    if (m_RtsByHand) {
        SetRts(true);
        m_RtsRelease.start();
    }
    // Straight to the kernel while Qt holds nothing back: Qt's own write
    // path wakes the event loop twice per request to switch its write
    // notifier on and off. What the kernel does not take, and every error,
    // goes through Qt as before.
    int written = 0;
    if (m_Port.bytesToWrite() == 0) {
        ssize_t n = 0;
        do
            n = ::write(m_Port.handle(), data, static_cast<size_t>(count));
        while (n < 0 && errno == EINTR);
        written = n > 0 ? static_cast<int>(n) : 0;
    }
    if (written < count) {
        m_Port.write(reinterpret_cast<const char*>(data + written), count - written);
        // Hand the bytes to the kernel now rather than at the next event-loop turn.
        m_Port.flush();
    }
    m_LineFreeAt = std::max(m_LineFreeAt, m_Clock.Now()) + WireTime(count, m_Baud);
}

void TQtPortComponent::ReleaseRtsWhenSent() {
    if (!m_Port.isOpen() || !m_RtsByHand) {
        m_RtsRelease.stop();
        return;
    }
    if (m_Port.bytesToWrite() > 0 || KernelOutputQueue() > 0)
        return;
    int status = 0;
    if (::ioctl(m_Port.handle(), TIOCSERGETLSR, &status) == 0 && !(status & TIOCSER_TEMT))
        return;
    SetRts(false);
    m_RtsRelease.stop();
}

int TQtPortComponent::OutBuffUsed() {
    if (!m_Port.isOpen())
        return 0;
    return static_cast<int>(m_Port.bytesToWrite()) + KernelOutputQueue();
}

int TQtPortComponent::OutBuffFree() {
    return std::max(0, OutputBufferSize - OutBuffUsed());
}

bool TQtPortComponent::CTS() {
    int lines = 0;
    if (!m_Port.isOpen() || ::ioctl(m_Port.handle(), TIOCMGET, &lines) != 0)
        return false;
    return (lines & TIOCM_CTS) != 0;
}

void TQtPortComponent::FlushInBuffer() {
    if (m_Port.isOpen())
        m_Port.clear(QSerialPort::Input);
}

void TQtPortComponent::DropQueuedOutput() {
    // Only when something is queued: on a pseudo-terminal the kernel's flush
    // also drops what the other end has not read yet, such as the last
    // message of an update.
    if (OutBuffUsed() > 0) {
        m_Port.clear(QSerialPort::Output);
        // What the FIFO still holds is cut short anyway.
        m_LineFreeAt = std::min(m_LineFreeAt, m_Clock.Now());
    }
}

void TQtPortComponent::FlushOutBuffer() {
    if (!m_Port.isOpen())
        return;
    DropQueuedOutput();
    if (m_RtsByHand) {
        m_RtsRelease.stop();
        SetRts(false);
    }
}
