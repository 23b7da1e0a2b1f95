#include "wiretrace/TracingPort.h"

#include <exception>

const std::string& TTracingPort::Name() const {
    return m_Inner.Port().Name;
}

void TTracingPort::Open() {
    // Comes first, so that the note of a failed opening already carries the port's name.
    m_Trace.SetPort(Name());
    try {
        m_Inner.Open();
    } catch (const std::exception& e) {
        m_Trace.Note("open " + Name() + " failed: " + e.what());
        throw;
    }
    m_Trace.Note("open " + Name() + " at " + std::to_string(m_Inner.Baud()) + " bit/s, RS-485 " +
                 (m_Inner.RS485Mode() ? "on" : "off"));
}

void TTracingPort::Close() {
    // Read beforehand, because afterwards the port is closed either way; closing a closed port
    // leaves no note.
    const bool wasOpen = m_Inner.IsOpen();
    try {
        m_Inner.Close();
    } catch (const std::exception& e) {
        m_Trace.Note("close " + Name() + " failed: " + e.what());
        throw;
    }
    if (wasOpen)
        m_Trace.Note("close " + Name());
}

void TTracingPort::SetBaud(int32_t rate) {
    const int32_t before = m_Inner.Baud();
    m_Inner.SetBaud(rate);
    // Compares what the inner port reports, not what was asked: setting 9600 over 9600 writes
    // nothing.
    if (m_Inner.Baud() != before)
        m_Trace.Note("rate " + std::to_string(m_Inner.Baud()) + " bit/s");
}

void TTracingPort::SetRS485Mode(bool on) {
    const bool before = m_Inner.RS485Mode();
    m_Inner.SetRS485Mode(on);
    if (m_Inner.RS485Mode() != before)
        m_Trace.Note(std::string("RS-485 ") + (on ? "on" : "off"));
}

uint8_t TTracingPort::GetChar() {
    // If the read throws, nothing is traced, as no byte arrived.
    const uint8_t byte = m_Inner.GetChar();
    m_Trace.Received(byte);
    return byte;
}

// Traced before it is queued, so the line stands ahead of any reply it causes.
void TTracingPort::PutBlock(const uint8_t* data, int count) {
    m_Trace.Sent(data, count);
    m_Inner.PutBlock(data, count);
}

void TTracingPort::FlushInBuffer() {
    m_Inner.FlushInBuffer();
    m_Trace.Note("input flushed");
}

void TTracingPort::FlushOutBuffer() {
    m_Inner.FlushOutBuffer();
    m_Trace.Note("output flushed");
}
