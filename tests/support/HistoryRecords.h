/*
 * Builds one finished update session with fixed contents, so that a caller varies just the serial
 * number, the age and the outcome.
 */
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "download/DownloadTexts.h"
#include "session/SessionRecord.h"
#include "session/SessionTexts.h"

// A record as a session fills it, for the history's tests and benchmark:
// `serial` in both readings, started `ageSeconds` ago.
inline TSessionRecord SampleHistoryRecord(const std::string& serial, double ageSeconds = 0,
                                          TSessionOutcome outcome = soSuccess) {
    TSessionRecord record;
    record.Kind = skUpdate;
    record.Port = "COM7";
    record.Device = "/dev/ttyUSB0";
    record.Firmware.Label = "Release 7, \"field\"";
    // 64 characters is the length of a SHA-256 digest written in hex.
    record.Firmware.SetSha256 = std::string(64, 'a');
    record.Firmware.Images = {{"loader", std::string(64, 'b')}, {"code", std::string(64, 'c')}};
    record.Station = StationName();
    record.Operator = "ana";
    record.ProcessId = 4242;
    // The age may be fractional: 0.5 starts the session half a second ago, cut to the clock's own
    // tick.
    record.StartedAt = std::chrono::system_clock::now() -
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(ageSeconds));
    // Both readings share every line except the controller version, which goes from 7.1.0 to
    // 7.2.0.
    const auto versions = [&](const std::string& controller) {
        return std::vector<TVersionLine>{
            {Text(otFileFormatVersion), "fileFormatVersion", Verbatim("1.2")},
            {Text(otDspSoftwareVersion), "dspSoftwareVersion", Verbatim("3.4.5")},
            {Text(otControllerVersion), "controllerVersion", Verbatim(controller)},
            {Text(otHardwareRevision), "hardwareRevision", Text(otNotApplicable)},
            {Text(otRadioSerialNumber), "serialNumber", Verbatim(serial)},
            {Text(otBootLoadVersion), "bootLoadVersion", Verbatim("2.0")},
            {Text(otTpxVersion), "tpxVersion", Text(otNotApplicable)},
        };
    };
    record.VersionsBefore = versions("7.1.0");
    record.VersionsAfter = versions("7.2.0");
    record.Adapter = "pseudo-terminal";
    // The session lasts 61.5 seconds, so with an age below that, the default 0 included, it ends
    // in the future.
    record.EndedAt = record.StartedAt + std::chrono::milliseconds(61500);
    record.Ended = true;
    record.Result.Outcome = outcome;
    // Every outcome other than soSuccess gets the text of a stopped update.
    record.Result.Message = Text(outcome == soSuccess ? otDownloadFinished : otUpdateStopped);
    return record;
}
