#include "qt/Assembly.h"

#include <stdexcept>

TRecordedSession::TRecordedSession(TResourceStore& resources, TSettings& settings,
                                   TPortComponent& port, TMessagePump& pump,
                                   const TPortDirectory& ports, TSessionFrontEnd& frontEnd)
    : m_Session(resources, settings, port, pump, ports, frontEnd),
      m_Log(SupportFilesDirectory().toStdString()),
      m_History(HistoryFilePath(), HistoryDatabase(settings), THistoryStore::huRecord,
                StationName(settings)) {
    m_Session.AddRecorder(m_Log);
    m_Session.AddRecorder(m_History);
}

TAssembly::TAssembly(const QString& settingsFile)
    : m_Settings(settingsFile.isEmpty() ? std::make_unique<TSettings>()
                                        : std::make_unique<TSettings>(settingsFile)) {}

TPortComponent& TAssembly::Port() {
    if (!m_Trace) {
        m_Port = std::make_unique<TQtPortComponent>();
        m_Trace = std::make_unique<TSupportWireTrace>(*m_Settings, *m_Port);
    }
    return m_Trace->Port();
}

std::string TAssembly::WireTraceProblem() {
    return m_Trace ? m_Trace->Problem() : std::string();
}

TRecordedSession& TAssembly::Connect(TSessionFrontEnd& frontEnd) {
    if (m_Session)
        throw std::logic_error("the assembly already has its session");
    TPortComponent& port = Port();
    m_Session = std::make_unique<TRecordedSession>(m_Resources, *m_Settings, port, m_Pump, m_Ports,
                                                   frontEnd);
    return *m_Session;
}
