#include "window/BenchRow.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/SafeText.h"
#include "qt/Translations.h"
#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/VersionReadout.h"

namespace {

// What the row shows comes from the radio's own process: made safe here,
// where it is shown, so that no line the child writes can steer the row.
QString Q(const std::string& text) {
    return QString::fromStdString(ShownSafe(text));
}

QString Q(const QString& text) {
    return Q(text.toStdString());
}

QString Composed(const TOperatorText& text) {
    return Q(ComposeText(text, OperatorTextTranslator()));
}

bool Concludes(TTransferStep step) {
    return step == tsFinished || step == tsFailed || step == tsStopped || step == tsRefused ||
           step == tsBox;
}

QString ValueOf(const std::vector<TVersionLine>& lines, const char* key) {
    for (const TVersionLine& line : lines)
        if (line.Key == key)
            return Composed(line.Value);
    return {};
}

} // namespace

TBenchRow::TBenchRow(const TPortEntry& port, QWidget* parent) : m_Port(port) {
    const QString suffix = QString::number(port.ComNumber);
    const auto named = [&suffix](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name) + suffix);
    };
    m_PortLabel = MakeWrappingLabel(parent, {});
    named(m_PortLabel, ControlName::BenchRowPort);
    m_SerialNumber = new QLabel(parent);
    named(m_SerialNumber, ControlName::BenchRowSerialNumber);
    m_Versions = new QLabel(parent);
    m_Versions->setTextFormat(Qt::PlainText);
    named(m_Versions, ControlName::BenchRowVersions);
    m_Step = MakeWrappingLabel(parent, {});
    named(m_Step, ControlName::BenchRowStep);
    m_Progress = new QProgressBar(parent);
    named(m_Progress, ControlName::BenchRowProgress);
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Progress->setTextVisible(false);
    m_EraseCountdown = new QLabel(parent);
    named(m_EraseCountdown, ControlName::BenchRowEraseCountdown);
    m_Outcome = MakeWrappingLabel(parent, {});
    named(m_Outcome, ControlName::BenchRowOutcome);
    m_Stop = new QPushButton(tr("Stop"), parent);
    named(m_Stop, ControlName::BenchRowStop);
    FitToFont();
    m_Stop->setEnabled(false);
    connect(m_Stop, &QPushButton::clicked, this, [this] {
        if (m_Radio)
            m_Radio->Stop();
        EnableStop();
    });
    ShowPort(port);
    Clear();
}

TBenchRow::~TBenchRow() {
    // Made in the parent, so not deleted with the row by Qt.
    for (QWidget* widget : Widgets())
        delete widget;
}

std::array<QWidget*, 8> TBenchRow::Widgets() const {
    return {m_PortLabel, m_SerialNumber,   m_Versions, m_Step,
            m_Progress,  m_EraseCountdown, m_Outcome,  m_Stop};
}

void TBenchRow::FitToFont() {
    // Each column as wide as what it shows at its longest, and three lines,
    // as the port and its cable take: the rows keep their size as the texts
    // come, and the bench its layout.
    const QFontMetrics metrics = m_Step->fontMetrics();
    const int character = metrics.averageCharWidth();
    const int lines = 3 * metrics.lineSpacing();
    m_PortLabel->setMinimumWidth(14 * character);
    m_SerialNumber->setMinimumWidth(metrics.horizontalAdvance("0A-00-FF-10-01-02-03-04"));
    m_Versions->setMinimumWidth(metrics.horizontalAdvance(
        tr("Controller %1").arg(tr("%1 → %2").arg("10.10.10", "10.10.10"))));
    m_EraseCountdown->setMinimumWidth(metrics.horizontalAdvance(tr("%1 s left").arg(88)));
    m_Step->setMinimumWidth(30 * character);
    // Room for the longest bar label and its percentage.
    m_Progress->setMinimumWidth(16 * character);
    m_Outcome->setMinimumWidth(36 * character);
    for (QLabel* label : {m_PortLabel, m_Step, m_Outcome})
        label->setMinimumHeight(lines);
}

QStringList TBenchRow::ColumnHeadings() {
    return {tr("Port"),     tr("Serial Number"), tr("Versions"), tr("Step"),
            tr("Progress"), tr("Erase"),         tr("Outcome"),  QString()};
}

void TBenchRow::PlaceIn(QGridLayout& grid, int row) {
    int column = 0;
    for (QWidget* widget : Widgets()) {
        grid.addWidget(widget, row, column++, Qt::AlignTop);
        // At once, not when the layout gets round to it: the window sizes
        // itself to the rows it has.
        widget->show();
    }
}

void TBenchRow::ShowPort(const TPortEntry& port) {
    m_Port = port;
    const QString name = QString("COM %1").arg(port.ComNumber);
    QString text = name;
    if (!port.Device.isEmpty())
        text += "\n" + Q(QFileInfo(port.Device).fileName());
    if (!port.Cable.isEmpty())
        text += "\n" + port.Cable;
    m_PortLabel->setText(text);
    m_PortLabel->setToolTip(Q(port.Device));
    // With several rows a bare "Stop" or "Progress" would not say whose.
    m_Stop->setAccessibleName(tr("Stop %1").arg(name));
    m_Progress->setAccessibleName(tr("Progress of %1").arg(name));
}

void TBenchRow::Clear() {
    m_VersionsBefore.clear();
    m_VersionsAfter.clear();
    m_Conclusion.reset();
    m_SerialNumber->clear();
    ShowVersions();
    m_Step->clear();
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Progress->setTextVisible(false);
    m_Progress->resetFormat();
    m_EraseCountdown->clear();
    m_Outcome->clear();
}

void TBenchRow::Follow(TBenchRadio& radio) {
    if (m_Radio)
        m_Radio->disconnect(this);
    Clear();
    m_Radio = &radio;
    connect(&radio, &TBenchRadio::EventReceived, this,
            [this](const TRadioEvent& event) { Show(event); });
    connect(&radio, &TBenchRadio::RadioFinished, this, [this, &radio] { ShowEnd(radio); });
    EnableStop();
}

void TBenchRow::EnableStop() {
    m_Stop->setEnabled(m_Radio && !m_Radio->Finished() && !m_Radio->StopRequested());
}

void TBenchRow::Show(const TRadioEvent& event) {
    switch (event.Kind) {
    case ekStep:
        if (Concludes(event.Step.Step)) {
            m_Conclusion = event.Step;
        } else if (event.Step.Step != tsNote) {
            m_Step->setText(Q(StepText(event.Step, OperatorTextTranslator())));
        } else if (const QString recalled = RecalledUpdateText(event.Step); !recalled.isEmpty()) {
            m_SerialNumber->setText(m_SerialNumber->text() + "\n" + recalled);
        }
        m_EraseCountdown->setText(event.Step.Step == tsErasePause
                                      ? tr("%1 s left").arg(event.Step.SecondsLeft)
                                      : QString());
        break;
    case ekProgressRange:
        m_Progress->setRange(event.Minimum, event.Maximum);
        m_Progress->setValue(event.Minimum);
        break;
    case ekProgressPosition:
        m_Progress->setValue(event.Position);
        break;
    case ekProgressLabel:
        m_Progress->setFormat(Composed(event.Label) + " %p%");
        m_Progress->setTextVisible(true);
        break;
    case ekRadioRead:
        m_SerialNumber->setText(Q(event.SerialNumber));
        (event.AfterUpdate ? m_VersionsAfter : m_VersionsBefore) = event.Versions;
        ShowVersions();
        break;
    default:
        break;
    }
}

void TBenchRow::ShowVersions() {
    QStringList lines;
    const std::pair<const char*, QString> shown[] = {
        {"controllerVersion", tr("Controller %1")},
        {"dspSoftwareVersion", tr("DSP %1")},
    };
    for (const auto& [key, pattern] : shown) {
        const QString before = ValueOf(m_VersionsBefore, key);
        const QString after = ValueOf(m_VersionsAfter, key);
        if (before.isEmpty() && after.isEmpty())
            continue;
        lines << pattern.arg(after.isEmpty() ? before : tr("%1 → %2").arg(before, after));
    }
    m_Versions->setText(lines.join('\n'));
}

void TBenchRow::ShowEnd(const TBenchRadio& radio) {
    m_EraseCountdown->clear();
    m_Stop->setEnabled(false);
    // The text the session told its end with, in this window's language;
    // the result's own text is English, for scripts.
    QString text;
    if (radio.ResultReceived() && m_Conclusion)
        text = Composed(m_Conclusion->Text);
    else if (!radio.ResultText().isEmpty())
        text = Q(radio.ResultText());
    else if (radio.Outcome() == soSuccess)
        text = tr("Versions read.");
    m_Outcome->setText(text);
    if (radio.Outcome() == soSuccess)
        m_Step->clear();
}
