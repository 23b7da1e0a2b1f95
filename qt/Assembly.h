#pragma once
#include <QString>
#include <memory>
#include <string>

#include "history/HistoryStore.h"
#include "qt/PortMap.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "qt/SupportFiles.h"
#include "session/UpdateSession.h"
#include "updatelog/UpdateLog.h"

// An update session with its records: the update log in the data folder and
// the history store (with the depot the settings name) added as recorders,
// in that order. A front end sets their OnProblem and adds recorders of its
// own after them.
class TRecordedSession {
  public:
    TRecordedSession(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                     TMessagePump& pump, const TPortDirectory& ports, TSessionFrontEnd& frontEnd);
    TRecordedSession(const TRecordedSession&) = delete;
    TRecordedSession& operator=(const TRecordedSession&) = delete;

    TUpdateSession& Session() { return m_Session; }
    TUpdateLog& Log() { return m_Log; }
    THistoryStore& History() { return m_History; }

  private:
    TUpdateSession m_Session;
    TUpdateLog m_Log;
    THistoryStore m_History;
};

// What both programs run on, wired once: the settings, the embedded firmware
// set, the message pump, the serial port component with the wire trace over
// it when the settings ask for one, and the recorded session of a front end.
class TAssembly {
  public:
    // Only `settingsFile` when one is named; else the user's settings over
    // the system-wide ones.
    explicit TAssembly(const QString& settingsFile = {});
    TAssembly(const TAssembly&) = delete;
    TAssembly& operator=(const TAssembly&) = delete;

    TSettings& Settings() { return *m_Settings; }
    TQtResourceStore& Resources() { return m_Resources; }
    TQtMessagePump& Pump() { return m_Pump; }
    // The port a session runs on. Made at the first call, the trace with it:
    // a command that opens no port leaves no trace file behind.
    TPortComponent& Port();
    // Why the wire trace cannot be written, or empty while it can (or is off).
    std::string WireTraceProblem();

    // The session on these parts for `frontEnd`; once.
    TRecordedSession& Connect(TSessionFrontEnd& frontEnd);

  private:
    std::unique_ptr<TSettings> m_Settings;
    TQtResourceStore m_Resources;
    TQtMessagePump m_Pump;
    // Where the session probes a port.
    TSettingsPortDirectory m_Ports{*m_Settings};
    // In this order, so the session goes before the port it runs on.
    std::unique_ptr<TQtPortComponent> m_Port;
    std::unique_ptr<TSupportWireTrace> m_Trace;
    std::unique_ptr<TRecordedSession> m_Session;
};
