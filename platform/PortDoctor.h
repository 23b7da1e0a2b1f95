#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/PortDescription.h"
#include "texts/OperatorTexts.h"

// What the host does to a serial port before the radio is ever reached: who
// holds it, who may open it, and the desktop services that probe, claim or
// suspend USB adapters.
enum TDoctorCheck : int {
    dcDevice,       // exists and is a terminal
    dcPermission,   // this user may open it
    dcHolder,       // another process has it open
    dcModemProbe,   // ModemManager probes it
    dcBrailleClaim, // brltty claims the adapter
    dcAutosuspend,  // USB autosuspend may drop it
    dcLatency,      // FTDI latency timer above 1 ms
    dcNotUsb,       // not a USB adapter: the USB checks do not apply
};

struct TDoctorFinding {
    TDoctorCheck Check = dcDevice;
    // A note only, nothing to fix (dcNotUsb).
    bool Note = false;
    TOperatorText Verdict;
    TOperatorText Fix; // empty when there is nothing to do
};

// Where the checks read the system; tests give fake trees.
struct TDoctorSystem {
    std::string ProcRoot = "/proc";
    std::string SysRoot = "/sys";
    // Folders of the udev rules installed with packages.
    std::vector<std::string> RulesFolders{"/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
    // errno of opening the device without configuring it, 0 when it opens as a
    // terminal (ENOTTY when it is none); the default opens the real device.
    std::function<int(const std::string& device)> OpenError;
    // This process, whose own descriptors hold nobody else's port.
    int OwnPid = 0;
};

struct TDoctorReport {
    std::string Device;
    std::string Driver; // empty when unknown
    std::string UsbId;  // "0403:6001", empty unless USB
    std::vector<TDoctorFinding> Findings;
};

// Every check on `device`, whose udev properties are `properties`.
TDoctorReport ExaminePort(const TDoctorSystem& system, const std::string& device,
                          const TDeviceProperties& properties);

// The findings to fix, without the notes.
std::vector<TDoctorFinding> Problems(const TDoctorReport& report);

// The system as this process sees it.
TDoctorSystem HostSystem();

// `device` on this host, its properties from `watch`.
TDoctorReport ExamineDevice(const TPortWatch& watch, const std::string& device);

// Stable name of a check for machines ("holder", "modem-manager"...).
const char* DoctorCheckName(TDoctorCheck check);
