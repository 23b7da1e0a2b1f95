#pragma once
// The window's controls as the technician finds them: by the names they carry
// for assistive tools, never through the window's members.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>
#include <string>

#include "window/ControlNames.h"

// The one control of type T named `name` below `root`; a test that asks for
// one the window lacks fails there rather than crashing later.
template <class T> T* FindControl(const QObject& root, const char* name) {
    // findChild searches all levels below root and matches on both type and object name. A control
    // that has the right name but another class gives null too, and so ends in the same exception
    // as a missing one.
    T* control = root.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    // The caller must not delete the result; it still belongs to its place in the tree below root.
    return control;
}

struct TWindowControls {
    explicit TWindowControls(const QWidget& window)
        : FileMenuButton(FindControl<QToolButton>(window, ControlName::FileMenuButton)),
          ViewMenuButton(FindControl<QToolButton>(window, ControlName::ViewMenuButton)),
          HistoryMenuButton(FindControl<QToolButton>(window, ControlName::HistoryMenuButton)),
          HelpMenuButton(FindControl<QToolButton>(window, ControlName::HelpMenuButton)),
          Exit(FindControl<QAction>(window, ControlName::ExitCommand)),
          Bench(FindControl<QAction>(window, ControlName::BenchCommand)),
          ShowUpdateLog(FindControl<QAction>(window, ControlName::ShowUpdateLogCommand)),
          UpdateHistory(FindControl<QAction>(window, ControlName::UpdateHistoryCommand)),
          Radios(FindControl<QAction>(window, ControlName::RadiosCommand)),
          About(FindControl<QAction>(window, ControlName::AboutCommand)),
          ProgramName(FindControl<QLabel>(window, ControlName::ProgramName)),
          VersionPanelToggle(FindControl<QToolButton>(window, ControlName::VersionPanelToggle)),
          TargetPanel(FindControl<QGroupBox>(window, ControlName::TargetPanel)),
          SeriesHeading(FindControl<QLabel>(window, ControlName::SeriesHeading)),
          Series(FindControl<QLabel>(window, ControlName::Series)),
          UpgradeTypeHeading(FindControl<QLabel>(window, ControlName::UpgradeTypeHeading)),
          UpgradeType(FindControl<QLabel>(window, ControlName::UpgradeType)),
          PlatformHeading(FindControl<QLabel>(window, ControlName::PlatformHeading)),
          Platform(FindControl<QLabel>(window, ControlName::Platform)),
          BranchHeading(FindControl<QLabel>(window, ControlName::BranchHeading)),
          Branch(FindControl<QLabel>(window, ControlName::Branch)),
          ImageChoiceHeading(FindControl<QLabel>(window, ControlName::ImageChoiceHeading)),
          Application(FindControl<QRadioButton>(window, ControlName::ApplicationChoice)),
          Boot(FindControl<QRadioButton>(window, ControlName::BootChoice)),
          TransferPanel(FindControl<QGroupBox>(window, ControlName::TransferPanel)),
          PortHeading(FindControl<QLabel>(window, ControlName::PortHeading)),
          PortList(FindControl<QComboBox>(window, ControlName::PortList)),
          PortNote(FindControl<QLabel>(window, ControlName::PortNote)),
          StatusHeading(FindControl<QLabel>(window, ControlName::StatusHeading)),
          StatusLine(FindControl<QLabel>(window, ControlName::StatusLine)),
          Progress(FindControl<QProgressBar>(window, ControlName::ProgressBar)),
          Start(FindControl<QPushButton>(window, ControlName::StartButton)),
          VersionPanel(FindControl<QGroupBox>(window, ControlName::VersionPanel)),
          FileFormatVersion(FindControl<QLabel>(window, ControlName::FileFormatVersion)),
          DspSoftwareVersion(FindControl<QLabel>(window, ControlName::DspSoftwareVersion)),
          ControllerVersionHeading(
              FindControl<QLabel>(window, ControlName::ControllerVersionHeading)),
          ControllerVersion(FindControl<QLabel>(window, ControlName::ControllerVersion)),
          HardwareRevision(FindControl<QLabel>(window, ControlName::HardwareRevision)),
          RadioSerialNumber(FindControl<QLabel>(window, ControlName::RadioSerialNumber)),
          BootLoadVersion(FindControl<QLabel>(window, ControlName::BootLoadVersion)),
          TpxVersion(FindControl<QLabel>(window, ControlName::TpxVersion)),
          VersionReading(FindControl<QLabel>(window, ControlName::VersionReading)),
          Retrieve(FindControl<QPushButton>(window, ControlName::RetrieveButton)) {}

    QToolButton* FileMenuButton;
    QToolButton* ViewMenuButton;
    QToolButton* HistoryMenuButton;
    QToolButton* HelpMenuButton;
    QAction* Exit;
    QAction* Bench;
    QAction* ShowUpdateLog;
    QAction* UpdateHistory;
    QAction* Radios;
    QAction* About;
    QLabel* ProgramName;
    QToolButton* VersionPanelToggle;

    QGroupBox* TargetPanel;
    // Captions and values are separate labels here and in the rows below, so a test can check the
    // wording of a heading apart from the value shown beside it.
    QLabel* SeriesHeading;
    QLabel* Series;
    QLabel* UpgradeTypeHeading;
    QLabel* UpgradeType;
    QLabel* PlatformHeading;
    QLabel* Platform;
    QLabel* BranchHeading;
    QLabel* Branch;
    QLabel* ImageChoiceHeading;
    // These two choices share the single ImageChoiceHeading above.
    QRadioButton* Application;
    QRadioButton* Boot;

    QGroupBox* TransferPanel;
    QLabel* PortHeading;
    QComboBox* PortList;
    QLabel* PortNote;
    QLabel* StatusHeading;
    QLabel* StatusLine;
    QProgressBar* Progress;
    QPushButton* Start;

    QGroupBox* VersionPanel;
    QLabel* FileFormatVersion;
    QLabel* DspSoftwareVersion;
    // The only heading looked up among the version labels; the other version values are found
    // without theirs.
    QLabel* ControllerVersionHeading;
    QLabel* ControllerVersion;
    QLabel* HardwareRevision;
    QLabel* RadioSerialNumber;
    QLabel* BootLoadVersion;
    QLabel* TpxVersion;
    QLabel* VersionReading;
    QPushButton* Retrieve;
};

// Lets a test write Controls(window).Start->click() without keeping a struct. Every call repeats
// all the lookups and throws if any of them fails, even when the test wants a single control.
inline TWindowControls Controls(const QWidget& window) {
    return TWindowControls(window);
}

// The password dialog's field and buttons.
struct TPasswordControls {
    // Takes the dialog itself as the root, so a dialog handed to a test's password callback can be
    // filled in and confirmed while it is still alive.
    explicit TPasswordControls(const QWidget& dialog)
        : Prompt(FindControl<QLabel>(dialog, ControlName::PasswordPrompt)),
          Field(FindControl<QLineEdit>(dialog, ControlName::PasswordField)),
          Ok(FindControl<QPushButton>(dialog, ControlName::PasswordOk)),
          Cancel(FindControl<QPushButton>(dialog, ControlName::PasswordCancel)) {}
    QLabel* Prompt;
    QLineEdit* Field;
    QPushButton* Ok;
    QPushButton* Cancel;
};

// The bench window's own controls; the Application/Boot choice carries the
// names it has in the main window.
struct TBenchControls {
    explicit TBenchControls(const QWidget& bench)
        : PortList(FindControl<QTreeWidget>(bench, ControlName::BenchPortList)),
          Application(FindControl<QRadioButton>(bench, ControlName::ApplicationChoice)),
          Boot(FindControl<QRadioButton>(bench, ControlName::BootChoice)),
          Start(FindControl<QPushButton>(bench, ControlName::BenchStartButton)),
          StopAll(FindControl<QPushButton>(bench, ControlName::BenchStopAllButton)),
          ReadVersions(FindControl<QPushButton>(bench, ControlName::BenchReadVersionsButton)),
          Summary(FindControl<QLabel>(bench, ControlName::BenchSummary)) {}

    // The port list's entry for COM `comNumber`, or nullptr.
    QTreeWidgetItem* PortEntry(int comNumber) const {
        const QString name = QString("COM %1").arg(comNumber);
        for (int row = 0; row < PortList->topLevelItemCount(); ++row)
            if (PortList->topLevelItem(row)->text(0) == name)
                return PortList->topLevelItem(row);
        return nullptr;
    }
    // Ticks or unticks it as a click on its box would, if it may be ticked.
    void Tick(int comNumber, bool ticked = true) const {
        QTreeWidgetItem* entry = PortEntry(comNumber);
        if (!entry)
            throw std::runtime_error("no port entry COM " + std::to_string(comNumber));
        if (entry->flags().testFlag(Qt::ItemIsUserCheckable) &&
            entry->flags().testFlag(Qt::ItemIsEnabled))
            entry->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }

    QTreeWidget* PortList;
    QRadioButton* Application;
    QRadioButton* Boot;
    QPushButton* Start;
    QPushButton* StopAll;
    QPushButton* ReadVersions;
    QLabel* Summary;
};

// The row of COM `comNumber` in the bench.
struct TBenchRowControls {
    static std::string Name(const char* control, int comNumber) {
        return control + std::to_string(comNumber);
    }
    TBenchRowControls(const QWidget& bench, int comNumber)
        : Port(FindControl<QLabel>(bench, Name(ControlName::BenchRowPort, comNumber).c_str())),
          State(FindControl<QLabel>(bench, Name(ControlName::BenchRowState, comNumber).c_str())),
          SerialNumber(FindControl<QLabel>(
              bench, Name(ControlName::BenchRowSerialNumber, comNumber).c_str())),
          Versions(
              FindControl<QLabel>(bench, Name(ControlName::BenchRowVersions, comNumber).c_str())),
          Step(FindControl<QLabel>(bench, Name(ControlName::BenchRowStep, comNumber).c_str())),
          Progress(FindControl<QProgressBar>(
              bench, Name(ControlName::BenchRowProgress, comNumber).c_str())),
          EraseCountdown(FindControl<QLabel>(
              bench, Name(ControlName::BenchRowEraseCountdown, comNumber).c_str())),
          Outcome(
              FindControl<QLabel>(bench, Name(ControlName::BenchRowOutcome, comNumber).c_str())),
          Stop(FindControl<QPushButton>(bench,
                                        Name(ControlName::BenchRowStop, comNumber).c_str())) {}
    // Whether the bench has a row for the port at all.
    static bool Exists(const QWidget& bench, int comNumber) {
        return bench.findChild<QLabel*>(
                   QString::fromStdString(Name(ControlName::BenchRowPort, comNumber))) != nullptr;
    }

    QLabel* Port;
    QLabel* State;
    QLabel* SerialNumber;
    QLabel* Versions;
    QLabel* Step;
    QProgressBar* Progress;
    QLabel* EraseCountdown;
    QLabel* Outcome;
    QPushButton* Stop;
};
