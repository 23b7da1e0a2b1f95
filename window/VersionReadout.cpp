#include "window/VersionReadout.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <span>

#include "session/VersionText.h"
#include "window/BrantwickMainForm.h"

TVersionLabelTexts FormatVersionLabels(const std::vector<TVersionLine>& lines) {
    const auto text = [&](size_t i) {
        return i < lines.size() ? QString::fromStdString(lines[i].Value) : QString("<Blank>");
    };
    return {text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType) {
    return FormatVersionLabels(FormatVersionLines(block, radioType));
}

QString VersionReadingText(const std::string& port, std::chrono::system_clock::time_point at,
                           const QString& when) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    return QString("Read on %1 at %2%3.")
        .arg(QString::fromStdString(port), time.toString("HH:mm:ss"), when);
}

void TVersionPanelRecorder::Began(const TSessionRecord& record) {
    // A readout keeps what is shown until it has something better.
    if (record.Kind == skUpdate)
        Clear();
}

void TVersionPanelRecorder::RadioIdentified(const TSessionRecord& record, bool afterUpdate) {
    const bool update = record.Kind == skUpdate;
    m_ReadPort = record.Port;
    m_Form.ShowVersions(
        FormatVersionLabels(afterUpdate ? record.VersionsAfter : record.VersionsBefore),
        VersionReadingText(record.Port, std::chrono::system_clock::now(),
                           !update       ? QString()
                           : afterUpdate ? QString(", after the update")
                                         : QString(", before the update")));
}

void TVersionPanelRecorder::Ended(const TSessionRecord& record) {
    if (record.AfterReading.empty() || record.VersionsBefore.empty())
        return;
    // Still the values from before: say so rather than let them pass for new.
    m_Form.ShowVersionReading(m_Form.VersionReading().chopped(1) + "; " +
                              QString::fromStdString(record.AfterReading) + ".");
}

void TVersionPanelRecorder::PortChosen(const std::string& port) {
    if (!m_ReadPort.empty() && port != m_ReadPort)
        Clear();
}

void TVersionPanelRecorder::Clear() {
    m_ReadPort.clear();
    const QString blank = "<Blank>";
    m_Form.ShowVersions({blank, blank, blank, blank, blank, blank, blank}, QString());
}

void TBrantwickMainDispForm::ShowVersions(const TVersionLabelTexts& texts, const QString& reading) {
    if (!reading.isEmpty())
        HWControllerVersionHeadingLabel->setText("Controller Version:");
    FileVersionLabel->setText(texts.FileVersion);
    DSPVersionLabel->setText(texts.DspVersion);
    HWControllerVersionLabel->setText(texts.ControllerVersion);
    HWRevisionLabel->setText(texts.HardwareRevision);
    SerialNumberLabel->setText(texts.SerialNumber);
    BootLoadVersionLabel->setText(texts.BootLoadVersion);
    TPXVersionLabel->setText(texts.TpxVersion);
    ShowVersionReading(reading);
}

void TBrantwickMainDispForm::ShowVersionReading(const QString& reading) {
    m_VersionReadingLabel->setText(reading);
    m_VersionReadingLabel->setVisible(!reading.isEmpty());
}

QString TBrantwickMainDispForm::VersionReading() const {
    return m_VersionReadingLabel->text();
}

void TBrantwickMainDispForm::RetrieveVersions() {
    ProbePorts();
    TVersionBlock block{};
    // On success the panel was filled as the radio was read.
    if (m_Session.Retrieve(m_PortDirectory.ComPort(SelectedComNumber()), block).Outcome !=
        soSuccess) {
        // The radio on the cable may not be the one read last: its versions
        // must not pass for this one's.
        m_VersionPanel.Clear();
    }
    ReportLogProblem();
}
