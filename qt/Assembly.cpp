/*
 * Wires settings, firmware resources, message pump and serial port into update sessions that can
 * keep records. An assembly either owns these parts or borrows the caller's, and sessions get them
 * through the same references either way. Making a session asks for the port, which sets up the
 * port and its trace the first time.
 */
#include "qt/Assembly.h"

#include <stdexcept>

TRecordedSession::TRecordedSession(TResourceStore& resources, TSettings& settings,
                                   TPortComponent& port, TMessagePump& pump,
                                   const TPortDirectory& ports, TSessionFrontEnd& frontEnd,
                                   TRecords records)
    : m_Session(resources, settings, port, pump, ports, frontEnd),
      m_Log(SupportFilesDirectory().toStdString()),
      m_History(records == rkKept ? HistoryFilePath() : QString(),
                records == rkKept ? HistoryDatabase(settings) : QString(),
                records == rkKept ? THistoryStore::huRecord : THistoryStore::huRead,
                StationName(settings)) {
    if (records == rkNone)
        return;
    m_Session.AddRecorder(m_Log);
    m_Session.AddRecorder(m_History);
}

std::unique_ptr<TSettings> LoadSettings(const QString& settingsFile) {
    return settingsFile.isEmpty() ? std::make_unique<TSettings>()
                                  : std::make_unique<TSettings>(settingsFile);
}

// The references bind to objects held by the owning members, so the m_Used members must stay
// declared after those.
TAssembly::TAssembly(const QString& settingsFile)
    : m_Settings(LoadSettings(settingsFile)), m_Resources(std::in_place), m_Pump(std::in_place),
      m_UsedSettings(*m_Settings), m_UsedResources(*m_Resources), m_UsedPump(*m_Pump) {}

TAssembly::TAssembly(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                     TMessagePump& pump, TWireTrace* trace)
    : m_UsedSettings(settings), m_UsedResources(resources), m_UsedPump(pump), m_GivenPort(&port),
      m_GivenTrace(trace) {}

TAssembly::~TAssembly() = default;

TPortComponent& TAssembly::Port() {
    // m_Trace doubles as the mark that the port is set up. The owned branch may read m_Settings:
    // m_GivenPort is null only after the constructor that fills it.
    if (!m_Trace) {
        if (m_GivenPort) {
            m_Trace = std::make_unique<TSupportWireTrace>(m_GivenTrace, *m_GivenPort);
        } else {
            m_Port = std::make_unique<TQtPortComponent>();
            m_Trace = std::make_unique<TSupportWireTrace>(*m_Settings, *m_Port);
        }
    }
    return m_Trace->Port();
}

// Empty too before the first Port() call, when there is no trace to ask.
std::string TAssembly::WireTraceProblem() {
    return m_Trace ? m_Trace->Problem() : std::string();
}

std::unique_ptr<TRecordedSession> TAssembly::MakeSession(TSessionFrontEnd& frontEnd) {
    return std::make_unique<TRecordedSession>(m_UsedResources, m_UsedSettings, Port(), m_UsedPump,
                                              m_Ports, frontEnd);
}

TRecordedSession& TAssembly::Connect(TSessionFrontEnd& frontEnd, TRecords records) {
    // Replacing the session would leave the reference returned earlier dangling.
    if (m_Session)
        throw std::logic_error("the assembly already has its session");
    m_Session = std::make_unique<TRecordedSession>(m_UsedResources, m_UsedSettings, Port(),
                                                   m_UsedPump, m_Ports, frontEnd, records);
    return *m_Session;
}
