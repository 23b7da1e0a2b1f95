// The Start/Stop command: one whole firmware update, from the factory password
// to the end of the download, and the close query that can end it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "download/FlashUpdate.h"
#include "dsp/DspDownload.h"
#include "images/ImageExtraction.h"
#include "link/RadioQueries.h"
#include "window/BrantwickMainForm.h"
#include "window/CodeDownPassDlg.h"
#include "passwords/FactoryPasswords.h"

namespace {

constexpr char StoppedStatus[] = "Update stopped.";

// Closes a C stream when the download returns, whichever way.
struct TStreamCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TStream = std::unique_ptr<std::FILE, TStreamCloser>;

struct TFdCloser {
    int fd;
    ~TFdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool TBrantwickMainDispForm::IsBootUpdate() const {
    return m_Attributes.UpgradeType == utBoot ||
           (m_Attributes.UpgradeType == utApplicationBoot && m_BootRadioButton->isChecked());
}

void TBrantwickMainDispForm::m_StartButtonClick() {
    const bool bootUpdate = IsBootUpdate();
    if (m_UpdateInProgress) {
        StopUpdate();
        return;
    }
    if (m_Terminating || !CheckSettingsFile())
        return;

    std::unique_ptr<TCodeDownPassDispDlg> dialog = std::make_unique<TCodeDownPassDispDlg>(this);
    CodeDownPassDispDlg = dialog.get();
    if (PasswordDialogHook)
        PasswordDialogHook(*dialog);
    else
        dialog->exec();
    // Only OK or Enter confirms: Cancel, Escape and the close button withdraw
    // whatever was typed.
    const bool confirmed = dialog->result() == QDialog::Accepted;
    const bool accepted =
        confirmed && FactoryPasswordAccepted(m_Settings, bootUpdate, ReadPassword(*dialog));
    dialog->m_PasswordEdit->clear();
    // A termination signal that came while the dialog was open has closed it.
    if (!accepted || m_Terminating) {
        CodeDownPassDispDlg = nullptr;
        return;
    }

    EnterBusyState();
    m_StatusLabel->setText("Extracting embedded files...");
    if (!m_WorkingDirectory.Create()) {
        m_StatusLabel->setText("Could not create a working folder for the embedded files.");
        EndSession();
        CodeDownPassDispDlg = nullptr;
        return;
    }
    const bool bootSet =
        m_Attributes.UpgradeType == utApplicationBoot && m_BootRadioButton->isChecked();
    const TExtractionResult extracted =
        ExtractImages(m_Resources, m_Attributes, bootSet, m_WorkingDirectory.Path());
    const bool extractedBoth = ReportExtraction(extracted);
    // An image that was not joined would be downloaded as whatever its file
    // holds, or not at all: no update starts without both. Each step that
    // dispatches events may have been stopped under it (Stop, the close
    // query, a termination signal), which ends the busy state.
    if (extractedBoth && OpenPortOrSay() && m_UpdateInProgress &&
        (!bootUpdate || CheckBootVersion()) && m_UpdateInProgress) {
        m_StatusLabel->setText("Checking target radio...");
        if (CheckTargetRadio() && m_UpdateInProgress) {
            TStream loader(std::fopen(m_WorkingDirectory.FilePath("Loader.hex").c_str(), "r"));
            if (m_Attributes.UpgradeType == utDsp) {
                TFdCloser code{
                    ::open(m_WorkingDirectory.FilePath("Code.hex").c_str(), O_RDONLY | O_CLOEXEC)};
                if (loader && code.fd >= 0)
                    DspDownload(m_CommLink, loader.get(), code.fd, Observer(),
                                m_WorkingDirectory.Path() + "/");
                else
                    m_StatusLabel->setText("Could not open the extracted firmware files.");
            } else {
                TStream code(std::fopen(m_WorkingDirectory.FilePath("Code.hex").c_str(), "r"));
                if (loader && code)
                    FlashUpdate(m_CommLink, loader.get(), code.get(), Observer(), m_RadioType,
                                m_Attributes.UpgradeType == utBoot);
                else
                    m_StatusLabel->setText("Could not open the extracted firmware files.");
            }
        }
    }
    // Only a nested Stop ends the busy state before this point; its text
    // replaces whatever the step it cut short said last.
    const bool stopped = !m_UpdateInProgress;
    EndSession();
    if (stopped)
        m_StatusLabel->setText(StoppedStatus);
    m_StartButton->setEnabled(true);
    CodeDownPassDispDlg = nullptr;
}

bool TBrantwickMainDispForm::ReportExtraction(const TExtractionResult& extracted) {
    if (extracted.LoaderJoined && extracted.CodeJoined)
        return true;
    // A full disk fails both images for one reason: one box says it.
    const std::string& writeError =
        !extracted.LoaderWriteError.empty() ? extracted.LoaderWriteError : extracted.CodeWriteError;
    QString failure;
    if (!writeError.empty()) {
        failure = "Could not write the embedded files to the working folder.";
        ShowMessageBox(QString("Could not write the embedded files to the working folder %1: %2.")
                           .arg(QString::fromStdString(m_WorkingDirectory.Path()),
                                QString::fromLocal8Bit(writeError.c_str())),
                       "Embedded Files", QMessageBox::Critical, QMessageBox::Ok);
    }
    const std::pair<bool, const char*> unread[] = {
        {!extracted.LoaderJoined && extracted.LoaderWriteError.empty(),
         "Could not read embedded Loader file."},
        {!extracted.CodeJoined && extracted.CodeWriteError.empty(),
         "Could not read embedded Code file."},
    };
    for (const auto& [failed, text] : unread) {
        if (!failed)
            continue;
        if (failure.isEmpty())
            failure = text;
        ShowMessageBox(text, "Embedded Files", QMessageBox::Critical, QMessageBox::Ok);
    }
    m_StatusLabel->setText(failure);
    return false;
}

bool TBrantwickMainDispForm::OpenPortOrSay() {
    if (OpenPort())
        return true;
    // The box has said why; the status line must not go on naming a step.
    if (m_UpdateInProgress)
        m_StatusLabel->setText("The COM port could not be opened.");
    return false;
}

bool TBrantwickMainDispForm::CheckBootVersion() {
    uint8_t version[2] = {0, 0};
    const TLinkResult result = QueryBootLoadVersion(m_CommLink, m_RadioType, version);
    if (result != lrOk) {
        m_StatusLabel->setText("Communication error while trying to retrieve boot version.");
        return false;
    }
    if (version[0] != m_Attributes.BootMajor) {
        m_StatusLabel->setText(
            "Error: the major boot versions of the radio and file are different.");
        return false;
    }
    if (version[1] == m_Attributes.BootMinor) {
        m_StatusLabel->setText("The boot version is current and does not need to be upgraded.");
        return false;
    }
    return true;
}

bool TBrantwickMainDispForm::CheckTargetRadio() {
    uint8_t version[2] = {0, 0};
    const TLinkResult result = QueryBootLoadVersion(m_CommLink, m_RadioType, version);
    if (result == lrNoBootLoadVersion) {
        m_StatusLabel->setText("The target radio did not report its boot version.");
        return false;
    }
    if (result != lrOk) {
        m_StatusLabel->setText("Communication error while trying to check target radio.");
        return false;
    }
    if (ReportedRadioType(m_Attributes.Series, version[0], version[1]) == m_RadioType &&
        version[0] == m_Attributes.Branch)
        return true;
    m_StatusLabel->setText("Target radio is not of the same type as the intended radio.");
    return false;
}

void TBrantwickMainDispForm::EndSession() {
    SetActive(m_CommLink, false);
    ClosePort();
    m_WorkingDirectory.Remove();
    EnterIdleState();
}

void TBrantwickMainDispForm::StopUpdate() {
    StopLink(m_CommLink);
    EndSession();
    m_StatusLabel->setText(StoppedStatus);
    // The stopped update still unwinds further down the stack: a new update
    // must not start inside it.
    m_StartButton->setEnabled(false);
}

void TBrantwickMainDispForm::EndOnTerminationSignal() {
    m_Terminating = true;
    if (CodeDownPassDispDlg)
        CodeDownPassDispDlg->reject();
    if (m_UpdateInProgress)
        StopUpdate();
    close();
    QCoreApplication::quit();
}

void TBrantwickMainDispForm::FormCloseQuery(bool& CanClose) {
    if (!m_UpdateInProgress)
        return;
    CanClose =
        ShowMessageBox("Update in progress.  Really quit ?", "Confirm", QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (CanClose)
        StopUpdate();
}

void TBrantwickMainDispForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
