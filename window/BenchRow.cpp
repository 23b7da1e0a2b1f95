#include "window/BenchRow.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "link/LinkTexts.h"
#include "platform/SafeText.h"
#include "qt/Translations.h"
#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/ProgressPacer.h"
#include "window/VersionReadout.h"

namespace {

// `text` in lines no wider than `width` where its words allow, broken at
// spaces only.
QString BrokenToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join('\n');
}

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

bool TouchesFlash(TTransferStep step) {
    return step == tsErasePause || step == tsDownloadingCode || step == tsDownloadingPage;
}

// A shape of its own for each state, in the state's colour: told apart
// without the colour, and as readable on a dark palette as on a light one.
QPixmap StatePixmap(TBenchRowState state, const QColor& colour, int size, qreal scale) {
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    if (state == bsIdle)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(colour, std::max(1.5, s / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (state) {
    case bsUpdating: // an open ring with its arrow head
        painter.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 90 * 16, 270 * 16);
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.02), QPointF(s * 0.78, s * 0.15),
                                      QPointF(s * 0.5, s * 0.3)});
        break;
    case bsDone: // a tick
        painter.drawPolyline(QPolygonF{QPointF(s * 0.15, s * 0.55), QPointF(s * 0.4, s * 0.8),
                                       QPointF(s * 0.85, s * 0.2)});
        break;
    case bsFailed: // a cross in a ring
        painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        painter.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
        painter.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
        break;
    case bsStopped: // a square, as a stop button's
        painter.setBrush(colour);
        painter.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
        break;
    case bsNeedsAttention: // a triangle with its exclamation mark
        painter.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.08), QPointF(s * 0.95, s * 0.9),
                                      QPointF(s * 0.05, s * 0.9)});
        painter.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.6));
        painter.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    case bsIdle:
        break;
    }
    return pixmap;
}

QString ValueOf(const std::vector<TVersionLine>& lines, const char* key) {
    for (const TVersionLine& line : lines)
        if (line.Key == key)
            return Composed(line.Value);
    return {};
}

} // namespace

TBenchRowState EndedState(TSessionOutcome outcome, bool flashTouched) {
    if (outcome == soSuccess)
        return bsDone;
    if (flashTouched)
        return bsNeedsAttention;
    if (outcome == soStopped || outcome == soWithdrawn)
        return bsStopped;
    return bsFailed;
}

QColor BenchStateColour(TBenchRowState state, const QPalette& palette) {
    // Two sets, each dark or light enough against its own background to be
    // read as text; the word and the icon say the same without the colour.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    switch (state) {
    case bsUpdating:
        return dark ? QColor(138, 180, 248) : QColor(21, 80, 160);
    case bsDone:
        return dark ? QColor(129, 201, 149) : QColor(24, 106, 40);
    case bsFailed:
        return dark ? QColor(246, 139, 130) : QColor(176, 32, 28);
    case bsStopped:
        return dark ? QColor(197, 184, 232) : QColor(92, 64, 150);
    case bsNeedsAttention:
        return dark ? QColor(253, 214, 99) : QColor(138, 80, 0);
    case bsIdle:
        break;
    }
    return palette.color(QPalette::WindowText);
}

TBenchRow::TBenchRow(const TPortEntry& port, QWidget* parent) : m_Port(port), m_Parent(parent) {
    const QString suffix = QString::number(port.ComNumber);
    const auto named = [&suffix](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name) + suffix);
    };
    m_PortLabel = MakeWrappingLabel(parent, {});
    named(m_PortLabel, ControlName::BenchRowPort);
    m_StateBadge = new QWidget(parent);
    m_StateIcon = new QLabel(m_StateBadge);
    m_StateWord = MakeWrappingLabel(m_StateBadge, {});
    named(m_StateWord, ControlName::BenchRowState);
    QFont bold = m_StateWord->font();
    bold.setBold(true);
    m_StateWord->setFont(bold);
    auto* badge = new QHBoxLayout(m_StateBadge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->addWidget(m_StateIcon, 0, Qt::AlignTop);
    badge->addWidget(m_StateWord, 1);
    parent->installEventFilter(this);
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
    ShowStateColour();
}

TBenchRow::~TBenchRow() {
    // Made in the parent, so not deleted with the row by Qt.
    for (QWidget* widget : Widgets())
        delete widget;
}

std::array<QWidget*, 9> TBenchRow::Widgets() const {
    return {m_PortLabel, m_StateBadge,     m_SerialNumber, m_Versions, m_Step,
            m_Progress,  m_EraseCountdown, m_Outcome,      m_Stop};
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
    // A pixel more than the advance: a glyph may reach past it.
    m_EraseCountdown->setMinimumWidth(metrics.horizontalAdvance(tr("%1 s left").arg(88)) + 2);
    // The words wrap: room for the longest of them, in bold.
    const QFontMetrics stateMetrics(m_StateWord->font());
    int stateWidth = 0;
    for (TBenchRowState state : {bsUpdating, bsDone, bsFailed, bsStopped, bsNeedsAttention})
        for (const QString& word : StateWord(state).split(' ', Qt::SkipEmptyParts))
            stateWidth = std::max(stateWidth, stateMetrics.horizontalAdvance(word) + 2);
    m_StateWord->setMinimumWidth(stateWidth);
    m_StepWidth = 30 * character;
    m_Step->setMinimumWidth(m_StepWidth);
    // Room for the longest bar label and its percentage.
    m_Progress->setMinimumWidth(16 * character);
    m_OutcomeWidth = 32 * character;
    m_Outcome->setMinimumWidth(m_OutcomeWidth);
    for (QLabel* label : {m_PortLabel, m_Step, m_Outcome})
        label->setMinimumHeight(lines);
}

QStringList TBenchRow::ColumnHeadings() {
    return {tr("Port"),     tr("State"), tr("Serial Number"), tr("Versions"), tr("Step"),
            tr("Progress"), tr("Erase"), tr("Outcome"),       QString()};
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
    // A port gone keeps what the technician last saw of it: that row is
    // where its radio was.
    const QString problemShown = m_PortProblem;
    // The row names the device already.
    QString problem = port.Problem;
    if (const QString prefix = port.Device + ": ";
        !port.Device.isEmpty() && problem.startsWith(prefix))
        problem.remove(0, prefix.size());
    m_PortProblem = port.Available ? QString() : Q(problem);
    if (port.Available || m_Port.Device.isEmpty())
        m_Port = port;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_PortLabel), static_cast<QWidget*>(m_SerialNumber),
          static_cast<QWidget*>(m_Versions)})
        widget->setEnabled(port.Available);
    if (!port.Available)
        m_Step->setText(m_PortProblem);
    else if (!problemShown.isEmpty() && m_Step->text() == problemShown)
        m_Step->clear();
    ShowPortText();
}

void TBenchRow::ShowPortText() {
    const TPortEntry& port = m_Port;
    const QString name = QString("COM %1").arg(port.ComNumber);
    QString text = name;
    if (!port.Device.isEmpty())
        text += "\n" + Q(QFileInfo(port.Device).fileName());
    // Which cable is which radio: the slot's name tells it, the adapter's
    // model only where the slot is not known.
    // A slot whose updates fail more than the others is flagged where it is
    // named, the warning beside it for the pointer and a screen reader.
    if (const QString cable = port.Slot.isEmpty() ? port.Cable : port.Slot; !cable.isEmpty())
        text += "\n" + (port.SlotWarning.isEmpty() ? cable : QString("⚠ ") + cable);
    m_PortLabel->setText(text);
    QString tip = port.Cable.isEmpty() ? Q(port.Device) : Q(port.Device) + "\n" + port.Cable;
    if (!port.SlotWarning.isEmpty())
        tip += "\n" + port.SlotWarning;
    m_PortLabel->setToolTip(tip);
    m_PortLabel->setAccessibleDescription(port.SlotWarning);
    // With several rows a bare "Stop" or "Progress" would not say whose.
    m_Stop->setAccessibleName(tr("Stop %1").arg(name));
    m_Progress->setAccessibleName(tr("Progress of %1").arg(name));
}

void TBenchRow::Clear() {
    m_VersionsBefore.clear();
    m_VersionsAfter.clear();
    m_Conclusion.reset();
    m_LastStep.reset();
    m_FlashTouched = false;
    m_SerialNumber->clear();
    ShowVersions();
    m_Step->clear();
    m_Progress->setEnabled(true);
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Progress->setTextVisible(false);
    m_Progress->resetFormat();
    m_EraseCountdown->clear();
    m_Outcome->clear();
}

void TBenchRow::Follow(TBenchRadio& radio, bool update) {
    if (m_Radio)
        m_Radio->disconnect(this);
    m_Update = update;
    // Read again, the radio says afresh what its serial number is.
    MarkSameSerialNumber(false);
    if (update) {
        Clear();
        SetState(bsUpdating);
    } else {
        // The last update's ending and its bar stay; the readout has the
        // serial number, the versions and the step column.
        m_Conclusion.reset();
        m_LastStep.reset();
        m_FlashTouched = false;
        m_SerialNumber->clear();
        m_VersionsBefore.clear();
        m_VersionsAfter.clear();
        ShowVersions();
        m_Step->clear();
        m_ReadoutKeepsEnding = m_State != bsIdle;
    }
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
        m_FlashTouched = m_FlashTouched || TouchesFlash(event.Step.Step);
        if (Concludes(event.Step.Step)) {
            m_Conclusion = event.Step;
        } else if (event.Step.Step != tsNote) {
            m_LastStep = event.Step;
            m_Step->setText(Q(StepText(event.Step, OperatorTextTranslator())));
        } else if (const QString recalled = RecalledUpdateText(event.Step); !recalled.isEmpty()) {
            // Under the number, broken at its spaces to the column's width:
            // a label that wraps by itself would break the number at a dash.
            m_SerialNumber->setText(m_SerialNumber->text() + "\n" +
                                    BrokenToWidth(recalled, m_SerialNumber->fontMetrics(),
                                                  m_SerialNumber->minimumWidth()));
        }
        m_EraseCountdown->setText(event.Step.Step == tsErasePause
                                      ? tr("%1 s left").arg(event.Step.SecondsLeft)
                                      : QString());
        break;
    case ekProgressRange:
        TProgressPacer::Of(*m_Progress).SetRange(event.Minimum, event.Maximum);
        break;
    case ekProgressPosition:
        // Eight radios' lines arrive in bursts: one move per loop turn.
        TProgressPacer::Of(*m_Progress).SetPosition(event.Position);
        break;
    case ekProgressLabel:
        m_Progress->setFormat(Composed(event.Label) + " %p%");
        m_Progress->setTextVisible(true);
        break;
    case ekRadioWait:
        // The step's own text again once the radio answers.
        if (event.SecondsWaited > 0)
            m_Step->setText(
                Q(ComposeText(Text(otWaitingForRadio, {std::to_string(event.SecondsWaited)}),
                              OperatorTextTranslator())));
        else if (m_LastStep)
            m_Step->setText(Q(StepText(*m_LastStep, OperatorTextTranslator())));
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
    const TBenchRowState state = EndedState(radio.Outcome(), m_FlashTouched);
    // A readout leaves an update's ending where it is: its own goes to the
    // step column.
    // A port gone since keeps its reason where the step was.
    const auto showStep = [this](const QString& step) {
        m_Step->setText(PortUsable() ? step : m_PortProblem);
    };
    if (!m_Update && m_ReadoutKeepsEnding) {
        showStep(text);
        return;
    }
    m_Outcome->setText(text);
    SetState(state);
    if (radio.Outcome() == soSuccess) {
        showStep({});
        if (m_Update) {
            if (m_Progress->maximum() <= m_Progress->minimum())
                m_Progress->setRange(0, 100);
            m_Progress->setValue(m_Progress->maximum());
        }
        return;
    }
    // Where it ended, not a step that no longer runs; the bar stays where
    // the radio was left, greyed.
    showStep(m_LastStep ? tr("Ended during: %1")
                              .arg(Q(StepText(*m_LastStep, OperatorTextTranslator()))
                                       .remove(QRegularExpression("\\s*\\.\\.\\.$")))
                        : QString());
    // Greyed in any palette, also one whose disabled bar keeps its colour.
    QPalette greyed = m_Progress->palette();
    greyed.setColor(QPalette::Disabled, QPalette::Highlight,
                    greyed.color(QPalette::Disabled, QPalette::WindowText));
    m_Progress->setPalette(greyed);
    m_Progress->setEnabled(false);
}

void TBenchRow::ShowSampleEnding(const QString& text) {
    m_Outcome->setText(text);
}

void TBenchRow::FitToTexts() {
    for (auto [label, width] :
         {std::pair{m_Step, m_StepWidth}, std::pair{m_Outcome, m_OutcomeWidth}}) {
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& word :
             label->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            width = std::max(width, metrics.horizontalAdvance(word) + 2 * label->margin() + 1);
        if (label->minimumWidth() != width)
            label->setMinimumWidth(width);
    }
}

QString TBenchRow::SerialNumber() const {
    // The first line: a recalled update may stand under it.
    return m_SerialNumber->text().section('\n', 0, 0);
}

void TBenchRow::MarkSameSerialNumber(bool marked) {
    if (marked == m_SameSerialNumber)
        return;
    m_SameSerialNumber = marked;
    if (marked) {
        m_StateBeforeMark = m_State;
        m_Step->setText(tr("Another radio on the bench reports this serial number."));
        SetState(bsNeedsAttention);
    } else {
        m_Step->clear();
        SetState(m_StateBeforeMark);
    }
}

QString TBenchRow::StateWord(TBenchRowState state) {
    switch (state) {
    case bsUpdating:
        return tr("Updating");
    case bsDone:
        return tr("Done — safe to unplug");
    case bsFailed:
        return tr("Failed");
    case bsStopped:
        return tr("Stopped");
    case bsNeedsAttention:
        return tr("Needs attention");
    case bsIdle:
        break;
    }
    return {};
}

void TBenchRow::SetState(TBenchRowState state) {
    const bool changed = state != m_State;
    m_State = state;
    m_StateWord->setText(StateWord(state));
    m_StateBadge->setAccessibleName(StateWord(state));
    ShowStateColour();
    if (changed)
        emit StateChanged();
}

void TBenchRow::ShowStateColour() {
    QPalette palette = m_Parent->palette();
    const QColor colour = BenchStateColour(m_State, palette);
    palette.setColor(QPalette::WindowText, colour);
    m_StateWord->setPalette(palette);
    const int size = m_StateWord->fontMetrics().height();
    m_StateIcon->setFixedSize(size, size);
    m_StateIcon->setPixmap(StatePixmap(m_State, colour, size, m_StateWord->devicePixelRatioF()));
}

bool TBenchRow::eventFilter(QObject* watched, QEvent* event) {
    // A dark palette chosen while the bench is open: the colours follow.
    if (watched == m_Parent && event->type() == QEvent::PaletteChange)
        ShowStateColour();
    return QObject::eventFilter(watched, event);
}

void TBenchRow::ShowSlotNote(const QString& note) {
    m_Step->setText(note);
}
