#pragma once
#include <cstdint>
#include <string>

enum TLinkResult : int32_t {
    lrOk = 1,
    lrNoResponse = 2,
    lrCancelled = 4,
    lrNoBootLoadVersion = 5,
    lrVerifyFailed = 6,
    lrNoTpxVersion = 8,
    lrRecordTooLong = 9, // an image line the download cannot read whole; nothing more is sent
    lrDisconnected = 10, // the line hung up: the cable or the radio is gone
};

// What went wrong, in the operator's terms. The link's result codes say only
// that an exchange ended; this says why and where.
enum TFailureKind : int32_t {
    fkNone = 0,
    fkStopped,    // the operator pressed Stop (or the program was asked to end)
    fkNoResponse, // the radio stopped answering
    fkChecksum,   // the radio's sum of a pair differed, and resends did not clear it
    fkVerify,     // the radio could not verify what it wrote to flash
    fkPort,       // the serial port failed
    fkFile,       // an image or a working file could not be read, written or sent whole
    fkCableLost,  // the line hung up: the cable was pulled or the radio went away
};

struct TTransferFailure {
    TFailureKind Kind = fkNone;
    // "Code" or "DSP": the download the failure ended.
    std::string Download;
    // What was under way, for the operator: "Loader, pair 3", "page 2 of 4".
    std::string Where;
    uint32_t Address = 0; // fkVerify
    int32_t Resends = 0;  // fkChecksum: how many resends were tried
    std::string Device;   // fkPort
    std::string Reason;   // fkPort: the system's words; fkFile: the whole text
    bool Readout = false; // fkCableLost: a version readout, not an update, was cut short
};

// The line hung up during `download` ("Code", "DSP"; empty for a step outside
// a download) where `where` says.
TTransferFailure CableLost(const std::string& download, const std::string& where);

// The one place where results become operator text.
std::string FailureText(const TTransferFailure& failure);
