#include "window/VersionReadout.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <span>

#include "session/VersionText.h"
#include "window/BrantwickMainForm.h"

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType) {
    const std::vector<TVersionLine> lines = FormatVersionLines(block, radioType);
    const auto text = [&](size_t i) { return QString::fromStdString(lines[i].Value); };
    return {text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

void TBrantwickMainDispForm::RetrieveVersions() {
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
