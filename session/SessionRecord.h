#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "platform/SettingsStore.h"
#include "session/SessionOutcome.h"
#include "session/VersionText.h"

enum TSessionKind : int32_t { skUpdate, skReadout };

// Everything known of one update or readout: which radio, with what, by whom,
// and how it ended. The session fills it as it goes; recorders keep it.
struct TSessionRecord {
    TSessionKind Kind = skUpdate;
    // The port as the technician named it ("COM3", "/dev/serial/by-id/...")
    // and the device it resolved to.
    std::string Port;
    std::string Device;
    // The slot the device's adapter sits in, as SlotLabel names it; empty
    // for a port that is no USB adapter.
    std::string Slot;
    bool BootUpdate = false;
    TFirmwareIdentity Firmware;
    std::string Station;  // [History] Station, else the host name
    std::string Operator; // the user the program runs as
    int64_t ProcessId = 0;
    std::chrono::system_clock::time_point StartedAt{};
    std::chrono::system_clock::time_point EndedAt{};
    // As read before the download (or by the readout), and after it.
    std::vector<TVersionLine> VersionsBefore;
    std::vector<TVersionLine> VersionsAfter;
    // Empty, or why there is no reading after the update.
    TOperatorText AfterReading;
    // What opening the port found of the adapter's latency, for support.
    std::string Adapter;
    // Blocks sent again after a checksum mismatch, over the whole download.
    int32_t Resends = 0;
    // The radio was about to erase its flash (the loader had gone through):
    // from here on it may be left without working firmware.
    bool FlashTouched = false;
    bool Ended = false;
    TSessionResult Result;

    // The serial number as last read, empty when never read.
    std::string SerialNumber() const;
    double DurationSeconds() const;
};

// Local time with its offset from UTC: "2026-12-16T17:01:02+01:00".
std::string IsoTime(std::chrono::system_clock::time_point time);
// The user the program runs as, by name where the system knows one.
std::string CurrentUserName();
// This machine's host name.
std::string StationName();
// What names this station in its records: [History] Station, else the host
// name. Several stations on one machine each set their own.
inline constexpr char StationSetting[] = "History/Station";
std::string StationName(const TSettingsStore& settings);
