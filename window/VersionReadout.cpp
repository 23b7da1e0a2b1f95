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
    ProbePorts();
    TVersionBlock block{};
    if (m_Session.Retrieve(SelectedComNumber(), block).Outcome != soSuccess)
        return;
    const TVersionLabelTexts texts = FormatVersionLabels(block, m_Session.IntendedRadio());
    FileVersionLabel->setText(texts.FileVersion);
    DSPVersionLabel->setText(texts.DspVersion);
    HWControllerVersionHeadingLabel->setText("Controller Version:");
    HWControllerVersionLabel->setText(texts.ControllerVersion);
    HWRevisionLabel->setText(texts.HardwareRevision);
    SerialNumberLabel->setText(texts.SerialNumber);
    BootLoadVersionLabel->setText(texts.BootLoadVersion);
    TPXVersionLabel->setText(texts.TpxVersion);
}
