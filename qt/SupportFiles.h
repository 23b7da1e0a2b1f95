#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PortComponent.h"
#include "wiretrace/TracingPort.h"
#include "wiretrace/WireTrace.h"

class TSettings;

// Where the update log and the wire trace are kept: Brantwick in the user's
// data folder, ~/.local/share/Brantwick unless XDG_DATA_HOME says otherwise.
QString SupportFilesDirectory();

// The trace of every frame on the wire, for support: only when the settings
// hold Support/WireTrace=true.
bool WireTraceWanted(const TSettings& settings);
QString WireTracePath();
// A whole update of a large set is about 11 MB in hex: one file keeps it all.
inline constexpr uint64_t WireTraceMaxBytes = 16 << 20;

// The port a front end hands its session: the real one, or a trace over it
// when the settings ask for one.
class TSupportWireTrace {
  public:
    TSupportWireTrace(const TSettings& settings, TPortComponent& port);
    // `trace`, kept by the caller, over `port`; nullptr leaves the port as it is.
    TSupportWireTrace(TWireTrace* trace, TPortComponent& port);
    TPortComponent& Port() { return m_TracingPort ? *m_TracingPort : m_Port; }
    // Why the trace cannot be written, or empty while it can (or is off).
    // Writes out what the trace still holds first.
    std::string Problem();

  private:
    TPortComponent& m_Port;
    std::unique_ptr<TWireTrace> m_OwnTrace;
    TWireTrace* m_Trace = nullptr;
    std::unique_ptr<TTracingPort> m_TracingPort;
};
