#include "window/VersionReadout.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <span>

#include "window/BrantwickMainForm.h"

namespace {

const QString NotApplicable = "Not Applicable";

QString Dotted(std::span<const uint8_t> numbers) {
    QStringList parts;
    for (uint8_t number : numbers)
        parts << QString::number(number);
    return parts.join('.');
}

QString DottedUnlessZero(std::span<const uint8_t, 2> numbers) {
    return numbers[0] == 0 && numbers[1] == 0 ? NotApplicable : Dotted(numbers);
}

// Only these radios carry a hardware revision worth showing.
bool HasHardwareRevision(RadioType radioType) {
    return radioType == 1 || radioType == 5 || radioType == 7;
}

} // namespace

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType) {
    TVersionLabelTexts texts;
    texts.FileVersion = Dotted(block.FileFormatVersion);
    texts.DspVersion = Dotted(block.DspSoftwareVersion);
    texts.ControllerVersion = Dotted(block.ControllerVersion);
    texts.HardwareRevision =
        HasHardwareRevision(radioType) ? Dotted(block.HardwareRevision) : NotApplicable;
    QStringList serial;
    for (uint8_t byte : block.SerialNumber)
        serial << QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
    texts.SerialNumber = serial.join('-');
    texts.BootLoadVersion = DottedUnlessZero(block.BootLoadVersion);
    texts.TpxVersion = DottedUnlessZero(block.TPXVersion);
    return texts;
}

void TBrantwickMainDispForm::m_RetrieveVersionInfoButtonClick() {
    bool buttonDisabled = false;
    const auto finish = [&] {
        if (buttonDisabled)
            m_RetrieveVersionInfoButton->setEnabled(true);
        ClosePort();
    };
    // An exception from the port must not leave the button disabled and the
    // port open behind it.
    try {
        RetrieveVersionInfo(buttonDisabled);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TBrantwickMainDispForm::RetrieveVersionInfo(bool& buttonDisabled) {
    if (!OpenPort())
        return;
    m_RetrieveVersionInfoButton->setEnabled(false);
    buttonDisabled = true;

    TVersionBlock block{};
    const TLinkResult result = QueryVersionInfo(m_CommLink, m_RadioType, block, true);
    if (result != lrOk && result != lrNoBootLoadVersion && result != lrNoTpxVersion) {
        ShowMessageBox("Communication error while retrieving version information.", "Communication",
                       QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The next command starts at 19200 on both ends.
    SendBaudChange(m_CommLink, 19200);
    const TVersionLabelTexts texts = FormatVersionLabels(block, m_RadioType);
    FileVersionLabel->setText(texts.FileVersion);
    DSPVersionLabel->setText(texts.DspVersion);
    HWControllerVersionHeadingLabel->setText("Controller Version:");
    HWControllerVersionLabel->setText(texts.ControllerVersion);
    HWRevisionLabel->setText(texts.HardwareRevision);
    SerialNumberLabel->setText(texts.SerialNumber);
    BootLoadVersionLabel->setText(texts.BootLoadVersion);
    TPXVersionLabel->setText(texts.TpxVersion);
}
