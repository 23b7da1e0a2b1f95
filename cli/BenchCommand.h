#pragma once
#include <QString>
#include <vector>

#include "cli/ConsoleFrontEnd.h"
#include "platform/MessagePump.h"
#include "platform/PortChoice.h"

// `versions` or `update` on several ports at once.
struct TBenchRun {
    QString Command;
    std::vector<TPortChoice> Ports;
    bool Boot = false;
    bool Json = false;
    QString SettingsFile;
    TPasswordSource Password;
};

// Runs every radio in its own process and waits for all of them, showing
// them as TBenchConsole does. Returns the exit code of the most serious
// outcome.
int RunBench(const TBenchRun& run, TMessagePump& pump);
