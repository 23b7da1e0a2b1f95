#pragma once
// The object names of the controls the technician sees and uses. Assistive
// tools, the screenshot tool and the tests find a control by these names,
// never by its caption, which a translation changes.
namespace ControlName {

// Main window
inline constexpr char ProgramName[] = "programName";
inline constexpr char VersionPanelToggle[] = "versionPanelToggle";
inline constexpr char FileMenuButton[] = "fileMenuButton";
inline constexpr char HelpMenuButton[] = "helpMenuButton";
inline constexpr char HistoryMenuButton[] = "historyMenuButton";
inline constexpr char ViewMenuButton[] = "viewMenuButton";
inline constexpr char ExitCommand[] = "exitCommand";
inline constexpr char BenchCommand[] = "benchCommand";
inline constexpr char ShowUpdateLogCommand[] = "showUpdateLogCommand";
inline constexpr char UpdateHistoryCommand[] = "updateHistoryCommand";
inline constexpr char RadiosCommand[] = "radiosCommand";
inline constexpr char AboutCommand[] = "aboutCommand";
// In the main window's File menu, and in each bench row's port cell.
inline constexpr char CheckPortCommand[] = "checkPortCommand";

// Target panel: what the embedded firmware set is for, and which part of it goes.
inline constexpr char TargetPanel[] = "targetPanel";
inline constexpr char SeriesHeading[] = "seriesHeading";
inline constexpr char Series[] = "series";
inline constexpr char UpgradeTypeHeading[] = "upgradeTypeHeading";
inline constexpr char UpgradeType[] = "upgradeType";
inline constexpr char PlatformHeading[] = "platformHeading";
inline constexpr char Platform[] = "platform";
inline constexpr char BranchHeading[] = "branchHeading";
inline constexpr char Branch[] = "branch";
inline constexpr char ImageChoiceHeading[] = "imageChoiceHeading";
inline constexpr char ApplicationChoice[] = "applicationChoice";
inline constexpr char BootChoice[] = "bootChoice";

// Port doctor: a port's findings, each with an icon, its verdict and its fix.
inline constexpr char PortDoctorDialog[] = "portDoctorDialog";
inline constexpr char PortDoctorAbout[] = "portDoctorAbout";
inline constexpr char PortDoctorFindings[] = "portDoctorFindings";
inline constexpr char PortDoctorProblemIcon[] = "portDoctorProblemIcon";
inline constexpr char PortDoctorNoteIcon[] = "portDoctorNoteIcon";
inline constexpr char PortDoctorVerdict[] = "portDoctorVerdict";
inline constexpr char PortDoctorFix[] = "portDoctorFix";
inline constexpr char PortDoctorCheckAgain[] = "portDoctorCheckAgain";

// Port picker
inline constexpr char PortHeading[] = "portHeading";
inline constexpr char PortList[] = "portList";
inline constexpr char PortNote[] = "portNote";

// Transfer panel
inline constexpr char TransferPanel[] = "transferPanel";
inline constexpr char StatusHeading[] = "statusHeading";
inline constexpr char StatusLine[] = "statusLine";
inline constexpr char ProgressBar[] = "progressBar";
inline constexpr char StartButton[] = "startButton";

// Version panel
inline constexpr char VersionPanel[] = "versionPanel";
inline constexpr char FileFormatVersion[] = "fileFormatVersion";
inline constexpr char DspSoftwareVersion[] = "dspSoftwareVersion";
inline constexpr char ControllerVersionHeading[] = "controllerVersionHeading";
inline constexpr char ControllerVersion[] = "controllerVersion";
inline constexpr char HardwareRevision[] = "hardwareRevision";
inline constexpr char RadioSerialNumber[] = "radioSerialNumber";
inline constexpr char BootLoadVersion[] = "bootLoadVersion";
inline constexpr char TpxVersion[] = "tpxVersion";
inline constexpr char VersionReading[] = "versionReading";
inline constexpr char RetrieveButton[] = "retrieveButton";

// Password dialog
inline constexpr char PasswordPrompt[] = "passwordPrompt";
inline constexpr char PasswordField[] = "passwordField";
inline constexpr char PasswordOk[] = "passwordOk";
inline constexpr char PasswordCancel[] = "passwordCancel";

// The history views: Update History and Radios share the source and the
// serial number filter.
inline constexpr char HistorySource[] = "historySource";
inline constexpr char SerialFilter[] = "serialFilter";
inline constexpr char SerialFilterPause[] = "serialFilterPause";
inline constexpr char OutcomeFilter[] = "outcomeFilter";
inline constexpr char KindFilter[] = "kindFilter";
inline constexpr char SinceFilterOn[] = "sinceFilterOn";
inline constexpr char SinceFilter[] = "sinceFilter";
inline constexpr char HistoryTable[] = "historyTable";
inline constexpr char HistoryStatus[] = "historyStatus";
inline constexpr char ExportCsv[] = "exportCsv";
inline constexpr char NeedsUpdateOnly[] = "needsUpdateOnly";
inline constexpr char RadiosTable[] = "radiosTable";
inline constexpr char RadiosStatus[] = "radiosStatus";

// Bench window: several radios at once.
inline constexpr char BenchWindow[] = "benchWindow";
inline constexpr char BenchPortList[] = "benchPortList";
inline constexpr char BenchStartButton[] = "benchStartButton";
inline constexpr char BenchStopAllButton[] = "benchStopAllButton";
inline constexpr char BenchReadVersionsButton[] = "benchReadVersionsButton";
inline constexpr char BenchSummary[] = "benchSummary";
inline constexpr char BenchSettingsProblem[] = "benchSettingsProblem";

// A bench row's controls: one of each per port, the name followed by the
// port's COM number ("benchRowStep7").
inline constexpr char BenchRowPort[] = "benchRowPort";
inline constexpr char BenchRowState[] = "benchRowState";
inline constexpr char BenchRowSerialNumber[] = "benchRowSerialNumber";
inline constexpr char BenchRowVersions[] = "benchRowVersions";
inline constexpr char BenchRowStep[] = "benchRowStep";
inline constexpr char BenchRowProgress[] = "benchRowProgress";
inline constexpr char BenchRowEraseCountdown[] = "benchRowEraseCountdown";
inline constexpr char BenchRowOutcome[] = "benchRowOutcome";
inline constexpr char BenchRowStop[] = "benchRowStop";

} // namespace ControlName
