/*
 * Looks up the controls of a live window or password dialog by object name and gathers them as
 * typed pointers for a test to read and operate. TWindowControls and TPasswordControls do all
 * their lookups in their constructors through FindControl, so building one also checks that each
 * control it lists exists with the expected type. The pointers are borrowed from the Qt object
 * tree below the window or dialog, which must therefore outlive the struct.
 */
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

// A snapshot of the main window's controls, taken once. If the window later replaced a control
// with a new object, the pointer here would not follow, and a fresh snapshot would be needed.
struct TWindowControls {
    // Lookups run in the order the members are declared, and the first failure throws out of the
    // constructor. The exception therefore names the first control missing in that order and says
    // nothing about later ones. A new control needs both a member below and an entry here, kept in
    // the same order.
    explicit TWindowControls(const QWidget& window)
        : FileMenuButton(FindControl<QToolButton>(window, ControlName::FileMenuButton)),
          HelpMenuButton(FindControl<QToolButton>(window, ControlName::HelpMenuButton)),
          Exit(FindControl<QAction>(window, ControlName::ExitCommand)),
          ShowUpdateLog(FindControl<QAction>(window, ControlName::ShowUpdateLogCommand)),
          UpdateHistory(FindControl<QAction>(window, ControlName::UpdateHistoryCommand)),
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
    QToolButton* HelpMenuButton;
    // Menu commands are QAction objects, not widgets. They can be found the same way because
    // FindControl searches from a QObject and asks for the type, but they must sit in the window's
    // object tree.
    QAction* Exit;
    QAction* ShowUpdateLog;
    QAction* UpdateHistory;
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
