#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "images/FirmwareSetCheck.h"
#include "images/ImageAttributes.h"
#include "images/WorkingDirectory.h"
#include "link/Comm.h"
#include "link/RadioQueries.h"
#include "platform/MessagePump.h"
#include "platform/PortChoice.h"
#include "platform/PortComponent.h"
#include "platform/PortDirectory.h"
#include "platform/ResourceStore.h"
#include "platform/SettingsStore.h"
#include "session/SessionFrontEnd.h"
#include "session/SessionOutcome.h"
#include "session/SessionRecorder.h"

// What one probe found of a port of the list.
struct TPortStatus {
    std::string Device; // empty when the settings leave the port without one
    bool Available = false;
    TOperatorText Problem; // why not, for the operator ("<device>: <reason>")
};

constexpr int PortCount = 64;
constexpr int32_t StartBaud = 19200;
constexpr int32_t TransferBaud = 115200;

// One update or version readout at a time over the serial port, without any
// widget: the password check, the decision table of what may be updated,
// extraction into a private working directory, port opening at 19200 and the
// switch to 115200, the boot and target checks, the download, Stop, and the
// return to 19200 and to an idle port. The front end lays out, enables and
// asks; this decides.
class TUpdateSession {
  public:
    TUpdateSession(TResourceStore& resources, TSettingsStore& settings, TPortComponent& port,
                   TMessagePump& pump, const TPortDirectory& ports, TSessionFrontEnd& frontEnd);
    TUpdateSession(const TUpdateSession&) = delete;
    TUpdateSession& operator=(const TUpdateSession&) = delete;

    // Reads the embedded attributes record and checks the set against the
    // identity it carries; a box says so when the record cannot be read.
    bool LoadAttributes();
    const TImageAttributes& Attributes() const { return m_Attributes; }
    // The label the embedded set carries and the digests computed from its
    // bytes, as last checked.
    const TFirmwareIdentity& Firmware() const { return m_Firmware; }
    RadioType IntendedRadio() const { return m_RadioType; }
    // Boot when the set is a boot set, or the operator picked Boot of a set
    // that carries both.
    bool IsBootUpdate(bool bootSelected) const;

    // A settings file that cannot be relied on is shown in a box (once per
    // call) and stops every update and readout; false then.
    bool CheckSettings();

    // Where each update and readout is also recorded, in the order added.
    void AddRecorder(TSessionRecorder& recorder) { m_Recorders.push_back(&recorder); }

    // `port` as the front end resolved it; a port the settings left without a
    // device is refused with their reason.
    TSessionResult Update(const TPortChoice& port, bool bootSelected);
    // Fills `block` from the radio; the block is untouched unless soSuccess.
    TSessionResult Retrieve(const TPortChoice& port, TVersionBlock& block);
    // The record of the update or readout that runs, or of the last one.
    const TSessionRecord& Record() const { return m_Record; }

    // The operator's Stop: the port closes and the files go at once; the
    // update unwinds and reports soStopped.
    void Stop();
    // The program is asked to end: stops what runs and refuses new work.
    void Terminate();
    bool Terminating() const { return m_Terminating; }
    // Whether the program may close now: while an update runs the operator
    // is asked, and Yes stops it.
    bool MayClose();

    TSessionState State() const { return m_State; }
    // The port and the link as an update or a readout opens them: at 19200,
    // then switched to 115200; a box says why when it cannot.
    bool OpenPort(const TPortChoice& port);
    void ClosePort();
    TPortStatus PortStatus(const TPortChoice& port) const;
    // Why the port cannot be opened now, for the operator; empty when it can.
    std::string PortRefusal(const TPortChoice& port) const;
    TOperatorText PortRefusalText(const TPortChoice& port) const;
    // Before an update is asked for: a port that cannot be used is shown in
    // the box and on the status line as opening it would, and nothing starts.
    bool CheckPortUsable(const TPortChoice& port);

    // For tests and benchmarks.
    TCommLink& Link() { return m_Link; }
    const TCommLink& Link() const { return m_Link; }
    const TWorkingDirectory& WorkingDirectory() const { return m_WorkingDirectory; }

  private:
    // Hands on what the session and the downloads show to the front end and
    // to the recorder.
    class TRelay final : public TTransferObserver {
      public:
        explicit TRelay(TUpdateSession& session) : m_Session(session) {}
        void ShowStep(const TStepEvent& event) override;
        void SetProgressRange(int32_t minimum, int32_t maximum) override;
        void SetProgressPosition(int32_t position) override;
        void SetProgressLabel(const TOperatorText& label) override;
        void ShowRadioWait(int32_t secondsWaited) override;
        void FlashTouched() override;

      private:
        TUpdateSession& m_Session;
    };

    TSessionResult AttemptUpdate(const TPortChoice& port, bool bootSelected,
                                 const TOperatorText& setProblem);
    TSessionResult AttemptRetrieve(const TPortChoice& port, TVersionBlock& block);
    bool CheckSettings(TSessionResult& result);
    void BeginRecord(TSessionKind kind, const TPortChoice& port, bool bootUpdate);
    void EndRecord(const TSessionResult& result);
    void RecordVersions(const TVersionBlock& block, bool afterUpdate);
    TSessionResult RunUpdate(const TPortChoice& port, bool bootSelected);
    bool Extract(bool bootSet, TSessionResult& result);
    bool OpenPort(const TPortChoice& port, TSessionResult& result);
    // The port doctor's findings as notes: they warn, never stop the update.
    void WarnOfHost(const TPortChoice& port);
    // The radio's serial number and versions for the record; a failure is
    // shown and the update goes on.
    void IdentifyRadio();
    // Once more after a download that ended well; a silent radio (it may be
    // restarting) is asked once and leaves the update a success.
    void IdentifyRadioAfterUpdate();
    bool CheckBootVersion(TSessionResult& result);
    bool CheckTargetRadio(TSessionResult& result);
    void Download(TSessionResult& result);
    // A line that hung up ends the update at `step`, told as a disconnect.
    bool LineLostAt(TSessionResult& result, TTextId step);
    // Ends whatever the update left: link, port, files.
    void EndUpdate();
    void SetState(TSessionState state);
    void ShowStep(const TStepEvent& event);
    void ShowStatus(TTransferStep step, const TOperatorText& text);
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption, TBoxKind kind);
    // Ends the update or readout with `text` on the status line.
    // `message` with what became of the radio's firmware, as far as this
    // update has got.
    TOperatorText WithFirmwareState(TSessionOutcome outcome, const TOperatorText& message) const;
    void Say(TSessionResult& result, TSessionOutcome outcome, const TOperatorText& text);
    void Box(TSessionResult& result, TSessionOutcome outcome, const TOperatorText& text,
             const TOperatorText& caption);
    bool StillUpdating() const { return m_State == ssUpdating; }

    TResourceStore& m_Resources;
    TSettingsStore& m_Settings;
    TPortComponent& m_Port;
    const TPortDirectory& m_Ports;
    TSessionFrontEnd& m_FrontEnd;
    TRelay m_Relay{*this};
    std::vector<TSessionRecorder*> m_Recorders;
    TSessionRecord m_Record;
    TCommLink m_Link{};
    TImageAttributes m_Attributes{};
    TFirmwareIdentity m_Firmware;
    RadioType m_RadioType = UnknownRadioType;
    TWorkingDirectory m_WorkingDirectory;
    TSessionState m_State = ssIdle;
    bool m_Terminating = false;
};
