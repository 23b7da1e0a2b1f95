/*
 * Puts the support files under the user's data folder and lays a wire trace over a port when one
 * is wanted. With neither the setting nor a trace from the caller, the tracing port stays null and
 * Port() hands out the real one.
 */
#include "qt/SupportFiles.h"

#include <QDir>
#include <QStandardPaths>

#include "qt/Settings.h"

QString SupportFilesDirectory() {
    // The generic location: the program's own would add the organisation and
    // application names a second time.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brantwick";
}

QString WireTracePath() {
    return SupportFilesDirectory() + "/brantwick-wire.log";
}

bool WireTraceWanted(const TSettings& settings) {
    return settings.Value("Support/WireTrace").trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

TSupportWireTrace::TSupportWireTrace(const TSettings& settings, TPortComponent& port)
    : m_Port(port) {
    if (!WireTraceWanted(settings))
        return;
    QDir().mkpath(SupportFilesDirectory());
    m_OwnTrace = std::make_unique<TWireTrace>(WireTracePath().toStdString(), WireTraceMaxBytes);
    // m_Trace points at either this owned trace or the caller's, so Problem() serves both
    // constructors.
    m_Trace = m_OwnTrace.get();
    m_TracingPort = std::make_unique<TTracingPort>(port, *m_Trace);
}

TSupportWireTrace::TSupportWireTrace(TWireTrace* trace, TPortComponent& port)
    : m_Port(port), m_Trace(trace) {
    if (m_Trace)
        m_TracingPort = std::make_unique<TTracingPort>(port, *m_Trace);
}

std::string TSupportWireTrace::Problem() {
    if (!m_Trace)
        return {};
    // Flushed first, so that a failure in writing what was still held shows in Failed() below.
    m_Trace->Flush();
    return m_Trace->Failed() ? m_Trace->Problem() : std::string();
}
