#pragma once
#include <QString>
#include <memory>
#include <optional>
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

// Whether a session's runs become records: the hands-free bench's polls of
// idle slots do not, or the history would fill with them.
enum TRecords { rkKept, rkNone };

// An update session with its records: the update log in the data folder and
// the history store (with the depot the settings name) added as recorders,
// in that order. A front end sets their OnProblem and adds recorders of its
// own after them. With rkNone neither is added, and the history store opens
// nothing.
class TRecordedSession {
  public:
    TRecordedSession(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                     TMessagePump& pump, const TPortDirectory& ports, TSessionFrontEnd& frontEnd,
                     TRecords records = rkKept);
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

// Only `settingsFile` when one is named; else the user's settings over the
// system-wide ones.
std::unique_ptr<TSettings> LoadSettings(const QString& settingsFile);

// What the programs run on, wired once: the settings, the embedded firmware
// set, the message pump, the serial port component with the wire trace over
// it when the settings ask for one, and the recorded sessions of the front
// ends. The window and the command line (a bench's radios run in its child
// processes) get their sessions here and build none of their parts.
class TAssembly {
  public:
    explicit TAssembly(const QString& settingsFile = {});
    // On parts the caller made and keeps, the recorded sessions still made
    // here: a test's fake port and simulated clock, a set in a folder.
    // `trace`, when given, records the port as the settings' trace would.
    TAssembly(TResourceStore& resources, TSettings& settings, TPortComponent& port,
              TMessagePump& pump, TWireTrace* trace = nullptr);
    TAssembly(const TAssembly&) = delete;
    TAssembly& operator=(const TAssembly&) = delete;
    ~TAssembly();

    TSettings& Settings() { return m_UsedSettings; }
    TResourceStore& Resources() { return m_UsedResources; }
    TMessagePump& Pump() { return m_UsedPump; }
    // Where "COM n" leads, and where the session probes a port.
    const TPortDirectory& Ports() const { return m_Ports; }
    // The port a session runs on. Made at the first call, the trace with it:
    // a command that opens no port leaves no trace file behind.
    TPortComponent& Port();
    // Why the wire trace cannot be written, or empty while it can (or is off).
    std::string WireTraceProblem();

    // A session on these parts for `frontEnd`, the caller's to keep: a
    // window's ends with the window.
    std::unique_ptr<TRecordedSession> MakeSession(TSessionFrontEnd& frontEnd);
    // The session on these parts for `frontEnd`, kept here; once.
    TRecordedSession& Connect(TSessionFrontEnd& frontEnd, TRecords records = rkKept);

  private:
    // Made here unless the caller gave its own.
    std::unique_ptr<TSettings> m_Settings;
    std::optional<TQtResourceStore> m_Resources;
    std::optional<TQtMessagePump> m_Pump;
    TSettings& m_UsedSettings;
    TResourceStore& m_UsedResources;
    TMessagePump& m_UsedPump;
    TPortComponent* m_GivenPort = nullptr;
    TWireTrace* m_GivenTrace = nullptr;
    // Where the session probes a port.
    TSettingsPortDirectory m_Ports{m_UsedSettings};
    // In this order, so the session goes before the port it runs on.
    std::unique_ptr<TQtPortComponent> m_Port;
    std::unique_ptr<TSupportWireTrace> m_Trace;
    std::unique_ptr<TRecordedSession> m_Session;
};
