#pragma once
#include <QString>

#include "cli/ConsoleFrontEnd.h"
#include "platform/PortChoice.h"
#include "qt/Assembly.h"

// `versions` or `update` on one port.
struct TRadioCommand {
    QString Command;
    TPortChoice Port;
    bool Boot = false;
    bool Json = false;
    // Event lines on standard output, the result the last of them.
    bool Events = false;
    // A poll of the hands-free bench: no history record, no log entry.
    bool Unrecorded = false;
    TPasswordSource Password;
};

// The session on the port, ended early by a signal: progress on standard
// error, the versions or the result object on standard output. Returns the
// outcome's exit code once the history has its record.
int RunOnRadio(const TRadioCommand& command, TAssembly& assembly);
