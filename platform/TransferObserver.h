#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "texts/OperatorTexts.h"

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
    fkKindCount,  // not a kind: each kind above has its outcome in the outcome table
};

// How far an update had got when it ended. Up to the loader's end the radio's
// firmware is as it was; once the radio begins erasing its flash, it may be
// left without working firmware.
enum TDownloadPhase : int32_t {
    dpBeforeDownload = 0, // the checks, the port, the preparations
    dpLoader,
    dpErase, // the radio erases its flash for the code
    dpCode,
    dpDspPage, // the DSP image's pages; Page says which
};

// What a download, or a step of a session, ended with; fkNone is success.
struct TTransferFailure {
    TFailureKind Kind = fkNone;
    // The download the failure ended: otCodeDownload or otDspDownload;
    // otNone for a step outside a download.
    TTextId Download = otNone;
    // What was under way, for the operator: "Loader, pair 3", "page 2 of 4".
    TOperatorText Where;
    uint32_t Address = 0;  // fkVerify
    int32_t Resends = 0;   // fkChecksum: how many resends were tried
    std::string Device;    // fkPort
    std::string Reason;    // fkPort: the system's words
    TOperatorText Problem; // fkFile: which file and what went wrong with it
    bool Readout = false;  // fkCableLost: a version readout, not an update, was cut short
    TDownloadPhase Phase = dpBeforeDownload;
    int32_t Page = 0; // dpDspPage: the page under way, from 1

    bool Failed() const { return Kind != fkNone; }
    bool FlashTouched() const { return Phase >= dpErase; }
};

// Where an update or a readout has got to.
enum TTransferStep : int32_t {
    tsNote,          // said in passing (a warning, a notice); the step goes on
    tsExtracting,    // the embedded images into the working folder
    tsCheckingRadio, // the target radio's type and boot version
    tsPreparing,     // the images checked before anything is sent
    tsDownloadingLoader,
    tsDownloadingCode,
    tsDownloadingPage, // a DSP page
    tsErasePause,      // the radio erases its flash; SecondsLeft counts down
    tsFinished,        // the download went through
    tsFailed,          // Failure says what and where
    tsStopped,
    tsRefused, // the update or readout did not start, or ended before the radio
    tsBox,     // a message the operator acknowledged (a recorder's view of it)
};

struct TStepEvent {
    // Most events are a step and its text; the rest is filled in by name.
    TStepEvent(TTransferStep step = tsNote, TOperatorText text = {})
        : Step(step), Text(std::move(text)) {}

    TTransferStep Step = tsNote;
    TOperatorText Text;
    int32_t SecondsLeft = 0;  // tsErasePause
    TTransferFailure Failure; // tsFailed
    TOperatorText Caption;    // tsBox
};

// How the downloads, the queries and the update session report to whoever
// watches them: a window, a command line, a log, a test. Nothing here may
// block for long; a front end that needs the operator's answer asks through
// its own interface. The texts come as ids with their arguments: each
// watcher composes them in its own language.
class TTransferObserver {
  public:
    virtual ~TTransferObserver() = default;
    virtual void ShowStep(const TStepEvent& event) = 0;
    virtual void SetProgressRange(int32_t minimum, int32_t maximum) = 0;
    virtual void SetProgressPosition(int32_t position) = 0;
    // Names what the bar now counts ("Loader", "Code", "Page 2 of 3").
    virtual void SetProgressLabel(const TOperatorText&) {}
    // The radio has not answered for `secondsWaited` seconds (told about once
    // a second, from the second on); 0 once the wait is over, answered or not.
    virtual void ShowRadioWait(int32_t /*secondsWaited*/) {}
    // The radio is about to erase its flash: from here on it may be left
    // without working firmware. Said once per update, before the erase
    // pause (or the DSP image) begins.
    virtual void FlashTouched() {}
};

// Watches nothing: for callers that only want the result.
class TSilentObserver final : public TTransferObserver {
  public:
    void ShowStep(const TStepEvent&) override {}
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
};

// The event's text in English, a box as "Caption: text".
std::string StepText(const TStepEvent& event);
std::string StepText(const TStepEvent& event, const TTextTranslator& translate);
