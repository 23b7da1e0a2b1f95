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
    TVersionLabelTexts texts;
    if (m_Session.Retrieve(SelectedComNumber(), block).Outcome == soSuccess) {
        texts = FormatVersionLabels(block, m_Session.IntendedRadio());
        HWControllerVersionHeadingLabel->setText("Controller Version:");
    } else {
        // The radio on the cable may not be the one read last: its versions
        // must not pass for this one's.
        const QString blank = "<Blank>";
        texts = {blank, blank, blank, blank, blank, blank, blank};
    }
    FileVersionLabel->setText(texts.FileVersion);
    DSPVersionLabel->setText(texts.DspVersion);
    HWControllerVersionLabel->setText(texts.ControllerVersion);
    HWRevisionLabel->setText(texts.HardwareRevision);
    SerialNumberLabel->setText(texts.SerialNumber);
    BootLoadVersionLabel->setText(texts.BootLoadVersion);
    TPXVersionLabel->setText(texts.TpxVersion);
    ReportLogProblem();
}
