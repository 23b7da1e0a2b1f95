#include "window/VersionPanel.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/ControlNames.h"
#include "window/LabelStyle.h"

namespace {

// Where and when the values were read, and what the reading adds about the
// radio, mostly fit in these.
constexpr int ReadingLines = 3;

} // namespace

TVersionPanel::TVersionPanel(QWidget* parent)
    : QGroupBox(tr("Target Radio Version Information"), parent) {
    setObjectName(ControlName::VersionPanel);
    auto* rows = new QVBoxLayout(this);
    rows->setSpacing(2);
    // Heading above value: the longest heading and a serial number do not
    // fit side by side in the panel's width at a readable size.
    const auto row = [&](const QString& heading, const char* name, QLabel** headingOut = nullptr) {
        QLabel* headingLabel = MakeWrappingLabel(this, heading);
        if (headingOut)
            *headingOut = headingLabel;
        QLabel* value = MakeWrappingLabel(this, tr("<Blank>"));
        value->setObjectName(name);
        value->setAccessibleName(NameOfHeading(heading));
        value->setContentsMargins(16, 0, 0, 0);
        rows->addWidget(headingLabel);
        rows->addWidget(value);
        rows->addSpacing(4);
        return value;
    };
    m_FileFormatVersion = row(tr("File Format Version:"), ControlName::FileFormatVersion);
    m_DspSoftwareVersion = row(tr("DSP Software Version:"), ControlName::DspSoftwareVersion);
    // The design's caption until a radio has been read; the radio's own name
    // for it from then on.
    m_ControllerVersion = row(tr("HC08 Software Version:"), ControlName::ControllerVersion,
                              &m_ControllerVersionHeading);
    m_ControllerVersionHeading->setObjectName(ControlName::ControllerVersionHeading);
    m_HardwareRevision = row(tr("Hardware Revision:"), ControlName::HardwareRevision);
    m_RadioSerialNumber = row(tr("Radio Serial Number:"), ControlName::RadioSerialNumber);
    m_BootLoadVersion = row(tr("Boot Load Version:"), ControlName::BootLoadVersion);
    m_TpxVersion = row(tr("TPX Version:"), ControlName::TpxVersion);
    m_Reading = MakeWrappingLabel(this, QString());
    m_Reading->setObjectName(ControlName::VersionReading);
    // Its room is kept while it says nothing: a reading shown later does not
    // make the window taller.
    QSizePolicy keepsRoom = m_Reading->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_Reading->setSizePolicy(keepsRoom);
    m_Reading->setVisible(false);
    rows->addWidget(m_Reading);
    rows->addStretch(1);
    m_Rule = new QFrame(this);
    m_Rule->setFrameShape(QFrame::HLine);
    m_Rule->setFrameShadow(QFrame::Sunken);
    rows->addWidget(m_Rule);
    m_Retrieve = new QPushButton(tr("&Retrieve"), this);
    m_Retrieve->setObjectName(ControlName::RetrieveButton);
    m_Retrieve->setAccessibleName(tr("Retrieve"));
    m_Retrieve->setAccessibleDescription(
        tr("Reads the version information from the radio (Ctrl+R)"));
    rows->addWidget(m_Retrieve, 0, Qt::AlignHCenter);
    connect(m_Retrieve, &QPushButton::clicked, this, [this] { emit RetrievePressed(); });
}

void TVersionPanel::ShowVersions(const TVersionLabelTexts& texts, const QString& reading) {
    // One way: a non-empty reading means a radio has answered. Blanking the panel later passes an
    // empty reading, which leaves the heading as it is.
    if (!reading.isEmpty())
        m_ControllerVersionHeading->setText(tr("Controller Version:"));
    m_FileFormatVersion->setText(texts.FileFormatVersion);
    m_DspSoftwareVersion->setText(texts.DspSoftwareVersion);
    m_ControllerVersion->setText(texts.ControllerVersion);
    m_HardwareRevision->setText(texts.HardwareRevision);
    m_RadioSerialNumber->setText(texts.RadioSerialNumber);
    m_BootLoadVersion->setText(texts.BootLoadVersion);
    m_TpxVersion->setText(texts.TpxVersion);
    ShowReading(reading);
}

// Replaces the reading line alone, so a remark can be added while the version values stay.
void TVersionPanel::ShowReading(const QString& reading) {
    m_Reading->setText(reading);
    m_Reading->setVisible(!reading.isEmpty());
}

// The label itself is the store; the recorder takes this text back to extend it.
QString TVersionPanel::Reading() const {
    return m_Reading->text();
}

void TVersionPanel::EnableRetrieve(bool enabled) {
    m_Retrieve->setEnabled(enabled);
}

void TVersionPanel::FitToFont() {
    m_Retrieve->setMinimumWidth(12 * m_Retrieve->fontMetrics().averageCharWidth());
    m_Reading->setMinimumHeight(ReadingLines * m_Reading->fontMetrics().lineSpacing());
}
