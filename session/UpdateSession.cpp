/*
 * Runs one firmware update or one version readout at a time over a serial port and reports how it
 * ended. Update and Retrieve each open a session record, hand over to an Attempt method that does
 * the work, and close the record with the result returned to the caller. m_State is the shared
 * switch: a nested Stop, arriving while a step dispatches events, changes it, and the steps
 * further up the stack test it through StillUpdating and unwind. Steps return false or come back
 * early, with the reason put in a TSessionResult by Say or Box. Progress from the downloads comes
 * back through TRelay, which passes it to the recorders and the front end and notes in m_Record
 * when the flash has been touched, since later messages depend on that.
 */
#include "session/UpdateSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "dsp/DspDownload.h"
#include "dsp/DspTexts.h"
#include "images/ImageExtraction.h"
#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordInput.h"
#include "session/SessionTexts.h"
#include "session/SlowAdapter.h"
#include "session/VersionText.h"
#include "texts/PlatformTexts.h"

namespace {

// What the operator is told of an outcome that ends it without more to say.
TOperatorText OutcomeText(TSessionOutcome outcome) {
    return Text(OutcomeRow(outcome).Text);
}

// Builds a result without a box or a status line, so the caller of Update or Retrieve has to show
// the message itself. The failure part stays empty.
TSessionResult Refusal(TSessionOutcome outcome) {
    return {outcome, OutcomeText(outcome), {}};
}

// unique_ptr skips its deleter for a null pointer, so a stream whose fopen failed never reaches
// fclose.
struct TStreamCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TStream = std::unique_ptr<std::FILE, TStreamCloser>;

// The DSP download takes a raw descriptor, not a stream. A failed open leaves -1 here, which must
// not be passed to close; 0 is a valid descriptor, hence the test for >= 0.
struct TFdCloser {
    int fd;
    ~TFdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The references are kept, so what they name must outlive the session. The link points at m_Relay,
// which refers back to this object; that is why the session cannot be copied.
TUpdateSession::TUpdateSession(TResourceStore& resources, TSettingsStore& settings,
                               TPortComponent& port, TMessagePump& pump,
                               const TPortDirectory& ports, TSessionFrontEnd& frontEnd)
    : m_Resources(resources), m_Settings(settings), m_Port(port), m_Ports(ports),
      m_FrontEnd(frontEnd) {
    InitCommLink(m_Link, pump);
    m_Link.Observer = &m_Relay;
}

// Fills m_Attributes, m_Firmware and m_RadioType together, as the later checks compare the radio
// with all that these hold. Call it before Update or Retrieve: until then the radio type is
// UnknownRadioType.
bool TUpdateSession::LoadAttributes() {
    // Nothing is kept unless the whole record was readable; the radio type
    // then follows from the empty record.
    const bool loaded = LoadImageAttributes(m_Resources, m_Attributes);
    if (!loaded)
        m_Attributes = TImageAttributes{};
    // Only the computed identity is kept; a mismatch found here is not reported, because Update
    // checks the set again and refuses on it. Without attributes there are no image names to
    // check, so the label alone is read.
    m_Firmware = loaded ? CheckFirmwareSet(m_Resources, SetImageNames(m_Attributes)).Computed
                        : TFirmwareIdentity{ReadFirmwareIdentity(m_Resources).Label, {}, {}, {}};
    m_RadioType =
        IntendedRadioType(m_Attributes.Series, m_Attributes.Branch, m_Attributes.Platform == 0);
    if (!loaded)
        ShowBox(Text(otAttributesUnreadable), Text(otCaptionEmbeddedFiles), bkCritical);
    return loaded;
}

// bootSelected counts only for a set that carries both images. A utBoot set gives true even with
// false passed in, and a utDsp set gives false even with true.
bool TUpdateSession::IsBootUpdate(bool bootSelected) const {
    return m_Attributes.UpgradeType == utBoot ||
           (m_Attributes.UpgradeType == utApplicationBoot && bootSelected);
}

// For callers that need just the verdict: the box and the status line still appear, the filled
// result is dropped.
bool TUpdateSession::CheckSettings() {
    TSessionResult ignored;
    return CheckSettings(ignored);
}

// Writes to `result` only when it refuses, so a caller may go on using it after true.
bool TUpdateSession::CheckSettings(TSessionResult& result) {
    const TOperatorText problem = m_Settings.FileProblem();
    if (problem.Empty())
        return true;
    ShowStatus(tsRefused, Text(otSettingsUnusableStatus));
    Box(result, soSettingsProblem, Text(otSettingsUnusable, {problem}), Text(otCaptionSettings));
    return false;
}

// The new state is stored before the front end is told, so a call it makes back into the session
// already sees it. Setting the same state again notifies nobody.
void TUpdateSession::SetState(TSessionState state) {
    if (m_State == state)
        return;
    m_State = state;
    m_FrontEnd.StateChanged(state);
}

void TUpdateSession::TRelay::ShowStep(const TStepEvent& event) {
    if (event.Step != tsFailed) {
        m_Session.ShowStep(event);
        return;
    }
    // A download's failure ends the update: it says what became of the radio.
    TStepEvent ending = event;
    // The outcome is derived from the failure the event carries, and the text is extended
    // according to m_Record.FlashTouched, which FlashTouched below has set if the download got
    // that far.
    ending.Text = m_Session.WithFirmwareState(OutcomeOf(event.Failure), event.Text);
    m_Session.ShowStep(ending);
}

// The flag is set before the recorders are called, since they are handed the record itself. It
// stays set until BeginRecord starts the next session.
void TUpdateSession::TRelay::FlashTouched() {
    m_Session.m_Record.FlashTouched = true;
    for (TSessionRecorder* recorder : m_Session.m_Recorders)
        recorder->FlashTouched(m_Session.m_Record);
}

TOperatorText TUpdateSession::WithFirmwareState(TSessionOutcome outcome,
                                                const TOperatorText& message) const {
    // The leading :: is needed: inside the class the member's name hides the free function.
    return ::WithFirmwareState(outcome, m_Record.FlashTouched, message);
}

void TUpdateSession::TRelay::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Session.m_FrontEnd.SetProgressRange(minimum, maximum);
}

void TUpdateSession::TRelay::SetProgressPosition(int32_t position) {
    m_Session.m_FrontEnd.SetProgressPosition(position);
}

void TUpdateSession::TRelay::SetProgressLabel(const TOperatorText& label) {
    m_Session.m_FrontEnd.SetProgressLabel(label);
}

void TUpdateSession::TRelay::ShowRadioWait(int32_t secondsWaited) {
    m_Session.m_FrontEnd.ShowRadioWait(secondsWaited);
}

// Recorders come first, so anything the front end sets off while showing the step, such as a
// nested Stop, is recorded after it.
void TUpdateSession::ShowStep(const TStepEvent& event) {
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->Step(event);
    m_FrontEnd.ShowStep(event);
}

void TUpdateSession::ShowStatus(TTransferStep step, const TOperatorText& text) {
    ShowStep({step, text});
}

// The box is recorded as a tsBox step before it opens, so the record has it even while the
// operator has yet to answer. The answer goes to the caller and is not recorded.
TBoxAnswer TUpdateSession::ShowBox(const TOperatorText& text, const TOperatorText& caption,
                                   TBoxKind kind) {
    TStepEvent event{tsBox, text};
    event.Caption = caption;
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->Step(event);
    return m_FrontEnd.ShowBox(text, caption, kind);
}

// Starts from an empty record, which also clears FlashTouched and the versions of the session
// before. The fields are filled before the recorders are told, so Began sees them.
void TUpdateSession::BeginRecord(TSessionKind kind, const TPortChoice& port, bool bootUpdate) {
    m_Record = TSessionRecord{};
    m_Record.Kind = kind;
    m_Record.Port = port.Name;
    m_Record.Device = port.Device;
    m_Record.Slot = m_Ports.SlotLabelOf(port);
    m_Record.BootUpdate = bootUpdate;
    // A readout sends nothing: the record names what was read, no firmware.
    if (kind == skUpdate)
        m_Record.Firmware = m_Firmware;
    m_Record.Station = StationName(m_Settings);
    m_Record.Operator = CurrentUserName();
    m_Record.ProcessId = ::getpid();
    m_Record.StartedAt = std::chrono::system_clock::now();
    // The link counts resends itself; zeroed here and copied in EndRecord, the count covers this
    // session alone.
    m_Link.Resends = 0;
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->Began(m_Record);
}

// The result and the end time must be in place before Ended is called, as the recorders get them
// through the record.
void TUpdateSession::EndRecord(const TSessionResult& result) {
    m_Record.Result = result;
    m_Record.Resends = m_Link.Resends;
    m_Record.EndedAt = std::chrono::system_clock::now();
    m_Record.Ended = true;
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->Ended(m_Record);
}

// The conditional picks which of the two record fields is assigned, so a reading after the update
// leaves the one from before it intact.
void TUpdateSession::RecordVersions(const TVersionBlock& block, bool afterUpdate) {
    (afterUpdate ? m_Record.VersionsAfter : m_Record.VersionsBefore) =
        FormatVersionLines(block, m_RadioType);
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->RadioIdentified(m_Record, afterUpdate);
}

// Ends a step with a status line and no box. Set result.Failure before calling, as LineLostAt
// does, because the event copies it. The event goes to the session's own ShowStep; the relay's
// would extend the text with the firmware state a second time.
void TUpdateSession::Say(TSessionResult& result, TSessionOutcome outcome,
                         const TOperatorText& text) {
    result.Outcome = outcome;
    result.Message = WithFirmwareState(outcome, text);
    TStepEvent event{tsFailed, result.Message};
    event.Failure = result.Failure;
    ShowStep(event);
}

// Ends a step with a box and no status line. The message is stored as given; for an update, Update
// adds the firmware state on the way out.
void TUpdateSession::Box(TSessionResult& result, TSessionOutcome outcome, const TOperatorText& text,
                         const TOperatorText& caption) {
    result.Outcome = outcome;
    result.Message = text;
    ShowBox(text, caption, bkCritical);
}

// A refusal before BeginRecord leaves m_Record as it was, so a running session's record is not
// overwritten. From BeginRecord on, each return of AttemptUpdate passes through EndRecord.
TSessionResult TUpdateSession::Update(const TPortChoice& port, bool bootSelected) {
    // Refused at once: nothing to record, and an entry may be open.
    if (m_State != ssIdle)
        return Refusal(soBusy);
    if (m_Terminating)
        return Refusal(soStopped);
    // Checked afresh before anything is sent, and recorded as computed.
    const TSetCheck set = CheckFirmwareSet(
        m_Resources,
        ImagesSent(m_Attributes, m_Attributes.UpgradeType == utApplicationBoot && bootSelected));
    // Must come before BeginRecord, which copies m_Firmware into the record.
    m_Firmware = set.Computed;
    BeginRecord(skUpdate, port, IsBootUpdate(bootSelected));
    TSessionResult result = AttemptUpdate(port, bootSelected, set.Problem);
    // Done before EndRecord, so the recorded message and the returned one are the same.
    result.Message = WithFirmwareState(result.Outcome, result.Message);
    EndRecord(result);
    return result;
}

// The refusals come in order: settings, image set, password. Until all three have passed, the
// state stays ssIdle, no file is extracted and the port stays closed.
TSessionResult TUpdateSession::AttemptUpdate(const TPortChoice& port, bool bootSelected,
                                             const TOperatorText& setProblem) {
    if (TSessionResult refused; !CheckSettings(refused))
        return refused;
    if (!setProblem.Empty()) {
        TSessionResult result;
        Box(result, soFileProblem, Text(otSetDoesNotMatch, {setProblem}),
            Text(otCaptionEmbeddedFiles));
        return result;
    }

    for (const TOperatorText& notice : m_Settings.Notices())
        ShowStatus(tsNote, notice);
    const bool bootUpdate = IsBootUpdate(bootSelected);
    const TOperatorText notice = PasswordSettingNotice(m_Settings, PasswordSettingFor(bootUpdate));
    if (!notice.Empty())
        ShowStatus(tsNote, notice);
    // The state is still ssIdle while the operator is asked, so Stop does nothing now; a
    // termination request shows only in m_Terminating, which is why that flag is tested twice
    // below. An empty optional means the question was withdrawn, which differs from an empty
    // password.
    std::optional<std::string> typed = m_FrontEnd.AskPassword(bootUpdate);
    // Checked at once, so the password is wiped before anything else happens.
    const bool accepted =
        typed && !m_Terminating && FactoryPasswordAccepted(m_Settings, bootUpdate, *typed);
    if (typed)
        WipePassword(*typed);
    // A termination request that came while the operator was asked has withdrawn it.
    if (m_Terminating)
        return Refusal(soStopped);
    // The front end knows best why no password came.
    if (!typed)
        return {soWithdrawn, {}, {}};
    if (!accepted)
        return Refusal(soWrongPassword);

    // From here StillUpdating is true, and it turns false as soon as a nested Stop has run.
    SetState(ssUpdating);
    TSessionResult result = RunUpdate(port, bootSelected);
    // Only a nested Stop ends the update before this point; its text replaces
    // whatever the step it cut short said last.
    const bool stopped = m_State != ssUpdating;
    // After a nested Stop this is the second pass, so the calls in EndUpdate have to bear being
    // repeated on a closed link and a removed folder.
    EndUpdate();
    if (stopped) {
        result.Outcome = soStopped;
        result.Message = WithFirmwareState(soStopped, OutcomeText(soStopped));
        ShowStatus(tsStopped, result.Message);
    }
    SetState(ssIdle);
    return result;
}

// The checks run from the cheapest to the one that changes the radio: files, port, versions, boot
// version, target, download. A return because StillUpdating is false may leave `result` without a
// fitting outcome; AttemptUpdate then overwrites it with soStopped.
TSessionResult TUpdateSession::RunUpdate(const TPortChoice& port, bool bootSelected) {
    TSessionResult result;
    ShowStatus(tsExtracting, Text(otExtracting));
    if (!m_WorkingDirectory.Create()) {
        Say(result, soFileProblem, Text(otNoWorkingFolder));
        return result;
    }
    // Not the same as IsBootUpdate: for a pure utBoot set this is false while IsBootUpdate is
    // true, because there is no second image to choose between.
    const bool bootSet = m_Attributes.UpgradeType == utApplicationBoot && bootSelected;
    // An image that was not joined would be downloaded as whatever its file
    // holds, or not at all: no update starts without both. Each step that
    // dispatches events may have been stopped under it.
    if (!Extract(bootSet, result) || !OpenPort(port, result) || !StillUpdating())
        return result;
    // Returns nothing and stays silent about a disconnect, so the two tests after it have to tell
    // a stop and a lost line apart from a radio that merely did not answer.
    IdentifyRadio();
    if (!StillUpdating() || LineLostAt(result, otWhereReadingVersions))
        return result;
    if (IsBootUpdate(bootSelected) && (!CheckBootVersion(result) || !StillUpdating()))
        return result;
    ShowStatus(tsCheckingRadio, Text(otCheckingTarget));
    if (!CheckTargetRadio(result) || !StillUpdating())
        return result;
    Download(result);
    // The versions are read again only after a success that was not stopped, when the port is
    // still open.
    if (result.Outcome == soSuccess && StillUpdating())
        IdentifyRadioAfterUpdate();
    return result;
}

// Needs the working directory to exist already, as RunUpdate creates it. Shows a box for each
// separate cause but one status line.
bool TUpdateSession::Extract(bool bootSet, TSessionResult& result) {
    const TExtractionResult extracted =
        ExtractImages(m_Resources, m_Attributes, bootSet, m_WorkingDirectory.Path());
    if (extracted.LoaderJoined && extracted.CodeJoined)
        return true;
    // A full disk fails both images for one reason: one box says it.
    const std::string& writeError =
        !extracted.LoaderWriteError.empty() ? extracted.LoaderWriteError : extracted.CodeWriteError;
    TOperatorText status;
    if (!writeError.empty()) {
        status = Text(otFilesNotWritten);
        ShowBox(Text(otFilesNotWrittenTo, {m_WorkingDirectory.Path(), writeError}),
                Text(otCaptionEmbeddedFiles), bkCritical);
    }
    // An image counts as unreadable only if it was not joined and has no write error of its own.
    // If the loader could not be written and the code could not be read, two boxes appear and the
    // status line keeps the write error.
    const std::pair<bool, TTextId> unread[] = {
        {!extracted.LoaderJoined && extracted.LoaderWriteError.empty(), otLoaderUnreadable},
        {!extracted.CodeJoined && extracted.CodeWriteError.empty(), otCodeUnreadable},
    };
    for (const auto& [failed, text] : unread) {
        if (!failed)
            continue;
        // The first cause wins the status line: with both images unreadable it names the loader.
        if (status.Empty())
            status = Text(text);
        ShowBox(Text(text), Text(otCaptionEmbeddedFiles), bkCritical);
    }
    Say(result, soFileProblem, status);
    return false;
}

// A problem already found when the port was resolved is returned as it is, without probing;
// otherwise the port directory is asked, so the answer holds for this moment only.
TPortStatus TUpdateSession::PortStatus(const TPortChoice& port) const {
    TPortStatus status;
    status.Device = port.Device;
    if (!port.Problem.Empty()) {
        status.Problem = port.Problem;
        return status;
    }
    const TPortProbe probe = m_Ports.Probe(port);
    status.Available = probe.State == dsAvailable;
    if (!status.Available)
        status.Problem = Text(otFileProblem, {port.Device, probe.Reason});
    return status;
}

std::string TUpdateSession::PortRefusal(const TPortChoice& port) const {
    return ComposeText(PortRefusalText(port));
}

// An empty text means the port can be used. A choice without a device is refused even if the probe
// calls it available.
TOperatorText TUpdateSession::PortRefusalText(const TPortChoice& port) const {
    if (!port.Problem.Empty())
        return port.Problem;
    const TPortStatus status = PortStatus(port);
    if (!port.Device.empty() && status.Available)
        return {};
    if (status.Problem.Empty())
        return Text(otPortUnavailable);
    return Text(otPortUnavailableBecause, {status.Problem});
}

// Called before the port is opened, and only while updating. Each remaining finding becomes one
// note, with its remedy if it has one.
void TUpdateSession::WarnOfHost(const TPortChoice& port) {
    for (const TDoctorFinding& finding : Problems(m_Ports.Examine(port))) {
        // The refusal names a missing device, and the slow-adapter note tells
        // the timer as it stands once the port is open and set low.
        if (finding.Check == dcDevice || finding.Check == dcLatency)
            continue;
        ShowStatus(tsNote, finding.Fix.Empty()
                               ? Text(otPortCheckNote, {finding.Verdict})
                               : Text(otPortCheckNoteFix, {finding.Verdict, finding.Fix}));
    }
}

// Goes straight to the front end instead of through ShowBox and ShowStatus, which would add steps
// to recorders that have no session open.
bool TUpdateSession::CheckPortUsable(const TPortChoice& port) {
    const TOperatorText refusal = PortRefusalText(port);
    if (refusal.Empty())
        return true;
    // Nothing has begun: the front end alone hears of it.
    m_FrontEnd.ShowBox(refusal, Text(otCaptionComPort), bkCritical);
    m_FrontEnd.ShowStep({tsRefused, Text(otPortNotOpened)});
    return false;
}

// Shared by updates, readouts and the public overload. The notes and the status line depend on the
// state being ssUpdating, so a readout gets its refusal in the box alone.
bool TUpdateSession::OpenPort(const TPortChoice& port, TSessionResult& result) {
    const bool updating = m_State == ssUpdating;
    if (updating)
        WarnOfHost(port);
    const auto refuse = [&](const TOperatorText& text) {
        Box(result, soPortProblem, text, Text(otCaptionComPort));
        // The box has said why; the status line must not go on naming a step.
        if (updating)
            ShowStatus(tsRefused, Text(otPortNotOpened));
        return false;
    };
    if (const TOperatorText refusal = PortRefusalText(port); !refusal.Empty())
        return refuse(refusal);
    // The device and the RS485 mode have to be set before OpenLink opens the port with them.
    m_Port.SetPort(port);
    m_Port.SetRS485Mode(m_Attributes.Series == 1);
    std::string errorText;
    TOperatorText cause;
    TTextId errorId = otNone;
    if (!OpenLink(m_Link, m_Port, errorText, &cause, &errorId)) {
        // Filled before refuse, which sets only the outcome and the message.
        result.Failure.Kind = fkPort;
        result.Failure.Device = port.Device;
        result.Failure.Reason = ComposeText(cause);
        return refuse(Text(otPortRefusedBecause, {Text(errorId), cause}));
    }
    // Read after opening, because opening may have changed the timer. A timer of 1 ms gives no
    // note. With 16 ms, a 72-byte exchange whose reply ends on a short packet takes 6.25 ms on the
    // wire at 115200 and is held for another 9.75 ms.
    const TAdapterLatency latency = m_Port.AdapterLatency();
    m_Record.Adapter = latency.Report;
    // Counting the exchanges reads the images: only when there is a cost to tell.
    if (updating && latency.TimerMs > 1)
        ShowStatus(tsNote, SlowAdapterNotice(
                               latency, ExchangesToSend(m_WorkingDirectory.FilePath("Loader.hex"),
                                                        m_WorkingDirectory.FilePath("Code.hex"),
                                                        m_Attributes.UpgradeType == utDsp)));
    // The order matters: the link must be active, framed and at 19200 before the change to 115200
    // is sent, since that is the rate at which the two ends start. No reply is checked here, so
    // true means that the port opened, not that a radio answered.
    SetActive(m_Link, true);
    SetLinkMode(m_Link, lmFramed);
    SetLinkBaud(m_Link, StartBaud);
    SendBaudChange(m_Link, TransferBaud);
    return true;
}

bool TUpdateSession::OpenPort(const TPortChoice& port) {
    TSessionResult result;
    return OpenPort(port, result);
}

void TUpdateSession::ClosePort() {
    CloseLink(m_Link);
}

// Leaves a stop or a disconnect to RunUpdate, which tests for both right after the call.
void TUpdateSession::IdentifyRadio() {
    TVersionBlock block{};
    const TLinkResult answer = QueryVersionInfo(m_Link, m_RadioType, block, true);
    if (!StillUpdating() || answer == lrDisconnected)
        return;
    // The two "no version" answers still come with a block worth recording; they say that one of
    // its versions is missing, not that the radio was silent.
    if (answer == lrOk || answer == lrNoBootLoadVersion || answer == lrNoTpxVersion) {
        RecordVersions(block, false);
    } else {
        ShowStatus(tsNote, Text(otVersionsNotRead));
        // A reply that comes after its watchdog must not pass for the next one's.
        m_Port.FlushInBuffer();
    }
    // A query the radio left unanswered ended the link's activity; the checks
    // start afresh.
    SetActive(m_Link, true);
}

// Whatever the answer, `result` is out of reach here, so the success stands. A failed reading, a
// disconnect included, is put down in AfterReading without a status line.
void TUpdateSession::IdentifyRadioAfterUpdate() {
    // One query round only: a radio that restarts into its new firmware may
    // not answer for a while, and the update has ended well either way.
    SetActive(m_Link, true);
    TVersionBlock block{};
    const TLinkResult answer = QueryVersionInfo(m_Link, m_RadioType, block, true);
    if (!StillUpdating())
        return;
    if (answer == lrOk || answer == lrNoBootLoadVersion || answer == lrNoTpxVersion)
        RecordVersions(block, true);
    else
        m_Record.AfterReading = Text(otNotReadAfterUpdate);
}

// The major version must match and the minor must differ. If the set carries 5.12, a radio with
// 5.11 or 5.13 passes, one with 5.12 is refused as current, and one with 4.11 is refused for its
// major.
bool TUpdateSession::CheckBootVersion(TSessionResult& result) {
    uint8_t version[2] = {0, 0};
    const TLinkResult answer = QueryBootLoadVersion(m_Link, m_RadioType, version);
    // If the line turns out not to be lost, the disconnected answer falls through to the general
    // communication error below.
    if (answer == lrDisconnected && LineLostAt(result, otWhereReadingBootVersion))
        return false;
    if (answer != lrOk) {
        Say(result, soNoAnswer, Text(otBootVersionCommError));
        return false;
    }
    if (version[0] != m_Attributes.BootMajor) {
        Say(result, soWrongRadio, Text(otBootMajorDiffers));
        return false;
    }
    if (version[1] == m_Attributes.BootMinor) {
        Say(result, soWrongRadio, Text(otBootCurrent));
        return false;
    }
    return true;
}

// The last gate before the download, run for each kind of set. It asks the radio anew instead of
// reusing an earlier answer, and tells a radio that reports no boot version from one that cannot
// be reached.
bool TUpdateSession::CheckTargetRadio(TSessionResult& result) {
    uint8_t version[2] = {0, 0};
    const TLinkResult answer = QueryBootLoadVersion(m_Link, m_RadioType, version);
    if (answer == lrDisconnected && LineLostAt(result, otWhereCheckingTarget))
        return false;
    if (answer == lrNoBootLoadVersion) {
        Say(result, soNoAnswer, Text(otNoBootVersionReported));
        return false;
    }
    if (answer != lrOk) {
        Say(result, soNoAnswer, Text(otTargetCommError));
        return false;
    }
    // Both conditions are needed: the type worked out from the reported version must equal the
    // intended one, and the major version must equal the set's branch. With branch 5, a radio
    // reporting 6 is refused whatever its type.
    if (ReportedRadioType(m_Attributes.Series, version[0], version[1]) == m_RadioType &&
        version[0] == m_Attributes.Branch)
        return true;
    Say(result, soWrongRadio, Text(otWrongTarget));
    return false;
}

// Needs the files Extract wrote. A nested Stop removes them while they are open here; under POSIX
// an open file outlives its name, so the download can unwind without losing its input.
void TUpdateSession::Download(TSessionResult& result) {
    TStream loader(std::fopen(m_WorkingDirectory.FilePath("Loader.hex").c_str(), "re"));
    TTransferFailure failure;
    if (m_Attributes.UpgradeType == utDsp) {
        TFdCloser code{
            ::open(m_WorkingDirectory.FilePath("Code.hex").c_str(), O_RDONLY | O_CLOEXEC)};
        if (!loader || code.fd < 0) {
            Say(result, soFileProblem, Text(otFilesNotOpened));
            return;
        }
        failure =
            DspDownload(m_Link, loader.get(), code.fd, m_Relay, m_WorkingDirectory.Path() + "/");
    } else {
        TStream code(std::fopen(m_WorkingDirectory.FilePath("Code.hex").c_str(), "re"));
        if (!loader || !code) {
            Say(result, soFileProblem, Text(otFilesNotOpened));
            return;
        }
        failure = FlashUpdate(m_Link, loader.get(), code.get(), m_Relay, m_RadioType,
                              m_Attributes.UpgradeType == utBoot);
    }
    if (!failure.Failed()) {
        // As the download's last status line said it.
        result.Outcome = soSuccess;
        result.Message =
            Text(m_Attributes.UpgradeType == utDsp ? otDspDownloadFinished : otDownloadFinished);
        return;
    }
    // Only the result is filled in, with no call to Say: a failing step that the download reports
    // has already been shown through the relay.
    result.Failure = failure;
    result.Outcome = OutcomeOf(failure);
    result.Message = FailureMessage(failure);
}

// Returns true only if the line is really gone, and has then ended the update. The failure is
// stored first, as both the message and the event in Say are made from it.
bool TUpdateSession::LineLostAt(TSessionResult& result, TTextId step) {
    if (!LineLost(m_Link))
        return false;
    result.Failure = CableLost(otNone, Text(step));
    Say(result, soCableLost, FailureMessage(result.Failure));
    return true;
}

// The link goes quiet before its port closes, and the files go last, when no transfer can be
// started on the link any more.
void TUpdateSession::EndUpdate() {
    SetActive(m_Link, false);
    ClosePort();
    m_WorkingDirectory.Remove();
}

// Usually runs inside an event dispatched by the update it stops, so it cannot end that update
// itself: it cuts the link, and the state change at the end makes the callers return.
// AttemptUpdate later sets ssIdle. A second Stop finds ssStopping and does nothing, as does one
// during a readout.
void TUpdateSession::Stop() {
    if (m_State != ssUpdating)
        return;
    for (TSessionRecorder* recorder : m_Recorders)
        recorder->Stopped();
    StopLink(m_Link);
    EndUpdate();
    ShowStatus(tsStopped, WithFirmwareState(soStopped, OutcomeText(soStopped)));
    // The stopped update still unwinds further down the stack: a new update
    // must not start inside it.
    SetState(ssStopping);
}

// The flag is set first, so a callback from Stop cannot start new work; nothing here clears it
// again. A readout only has its link stopped, because AttemptRetrieve closes the port and resets
// the state as it returns.
void TUpdateSession::Terminate() {
    m_Terminating = true;
    Stop();
    if (m_State == ssReading) {
        for (TSessionRecorder* recorder : m_Recorders)
            recorder->Stopped();
        StopLink(m_Link);
    }
}

// A readout does not hold the program open. Should the update finish while the question is on
// screen, Stop finds another state and does nothing, and the answer still counts.
bool TUpdateSession::MayClose() {
    if (m_State != ssUpdating)
        return true;
    const bool yes = ShowBox(Text(otReallyQuit), Text(otCaptionConfirm), bkQuestion) == baYes;
    if (yes)
        Stop();
    return yes;
}

// Needs neither a password nor a check of the image set, since nothing is written to the radio's
// flash.
TSessionResult TUpdateSession::Retrieve(const TPortChoice& port, TVersionBlock& block) {
    if (m_State != ssIdle)
        return Refusal(soBusy);
    if (m_Terminating)
        return Refusal(soStopped);
    BeginRecord(skReadout, port, false);
    const TSessionResult result = AttemptRetrieve(port, block);
    EndRecord(result);
    return result;
}

TSessionResult TUpdateSession::AttemptRetrieve(const TPortChoice& port, TVersionBlock& block) {
    // A damaged file may hold the binding of this very port: nothing is
    // opened on a guess.
    TSessionResult result;
    if (!CheckSettings(result))
        return result;
    SetState(ssReading);
    // The port closes on every way out, an exception from it included.
    struct TCloser {
        // Closes the port before the state turns idle, so whoever is told of ssIdle can open it at
        // once. It is declared before OpenPort, so a failed opening is cleaned up too.
        TUpdateSession& session;
        ~TCloser() {
            session.ClosePort();
            session.SetState(ssIdle);
        }
    } closer{*this};
    if (!OpenPort(port, result))
        return result;
    // Read into a local block, so the caller's stays untouched if the query fails halfway.
    TVersionBlock read{};
    const TLinkResult answer = QueryVersionInfo(m_Link, m_RadioType, read, true);
    if (answer == lrDisconnected) {
        result.Failure = CableLost(otNone, {});
        result.Failure.Readout = true;
        Box(result, soCableLost, FailureMessage(result.Failure), Text(otCaptionCommunication));
        return result;
    }
    if (answer != lrOk && answer != lrNoBootLoadVersion && answer != lrNoTpxVersion) {
        // Terminate stops the link under a readout, which makes the query fail like a silent
        // radio; the link's stop request tells the two apart.
        const TSessionOutcome outcome = StopRequested(m_Link) ? soStopped : soNoAnswer;
        Box(result, outcome, Text(otReadoutCommError), Text(otCaptionCommunication));
        return result;
    }
    // The next command starts at 19200 on both ends.
    SendBaudChange(m_Link, StartBaud);
    // Reached only with a usable answer, possibly one lacking a boot or a TPX version, which still
    // counts as success.
    block = read;
    RecordVersions(read, false);
    result.Outcome = soSuccess;
    return result;
}
