/*
 * Lays out the transfer controls and turns the events of an update into bar movement and text.
 * SetProgressLabel names a stage, SetProgressRange starts its rate estimate, and
 * SetProgressPosition feeds both the estimate and the pacer, which calls back to ShowTimeLeft when
 * the bar moves. During a flash erase FollowStep uses the same bar for a countdown; a non-zero
 * m_EraseSeconds marks that stage and keeps ShowTimeLeft out. ShowRunning(false) returns the bar's
 * text to rest.
 */
#include "window/TransferPanel.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>

#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/PortPicker.h"
#include "window/ProgressPacer.h"
#include "window/TargetPanel.h"

namespace {
// A steady clock does not jump when the system time is changed, so the time left is not upset by
// it.
int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TTransferPanel::TTransferPanel(TPortPicker& ports, TTargetPanel& target, QWidget* parent)
    : QGroupBox(tr("Transfer"), parent) {
    setObjectName(ControlName::TransferPanel);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    ports.PlaceIn(*grid, 0);
    target.PlaceChoiceIn(*grid, 0, 3);

    m_StatusHeading = new QLabel(tr("Status:"), this);
    m_StatusHeading->setObjectName(ControlName::StatusHeading);
    m_Status = MakeWrappingLabel(this, tr("Idle"));
    m_Status->setObjectName(ControlName::StatusLine);
    m_Progress = new QProgressBar(this);
    m_Progress->setObjectName(ControlName::ProgressBar);
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Progress->setTextVisible(false);
    m_Pacer = &TProgressPacer::Of(*m_Progress);
    m_Pacer->OnMoved = [this] { ShowTimeLeft(); };
    m_NowMs = SteadyMilliseconds;
    m_Start = new QPushButton(tr("&Start"), this);
    m_Start->setObjectName(ControlName::StartButton);
    connect(m_Start, &QPushButton::clicked, this, [this] { emit StartOrStopPressed(); });

    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);
    grid->setRowMinimumHeight(2, 4);
    grid->addWidget(m_StatusHeading, 3, 0, Qt::AlignTop);
    grid->addWidget(m_Status, 3, 1, 1, 5);
    grid->addWidget(m_Progress, 4, 0, 1, 6);
    grid->setRowStretch(5, 1);
    grid->addWidget(m_Start, 6, 0, 1, 6, Qt::AlignHCenter);

    // The name follows the caption, Start or Stop.
    m_Start->setAccessibleDescription(tr("Starts the code update, or stops it while it runs"));
    m_Progress->setAccessibleName(tr("Progress"));
    m_Status->setAccessibleName(tr("Status"));
    m_Status->setAccessibleDescription(m_Status->text());
}

void TTransferPanel::ShowStatus(const QString& text) {
    m_Status->setText(text);
    m_Status->setAccessibleDescription(text);
    // The name stays "Status"; the description carries the news.
    QAccessibleEvent changed(m_Status, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TTransferPanel::FollowStep(const TStepEvent& event) {
    // The stage ends with the next image's label or range, or at rest.
    if (event.Step != tsErasePause)
        return;
    // The first event of a pause fixes its full length: with 20 s left the range is 0 to 20, and a
    // later event with 15 left puts the bar at 5. At least 1 is kept, because 0 means no erase
    // stage and a range of 0 to 0 makes the bar a busy indicator.
    if (m_EraseSeconds == 0) {
        m_EraseSeconds = std::max<int32_t>(1, event.SecondsLeft);
        m_Pacer->SetRange(0, m_EraseSeconds);
    }
    m_Progress->setFormat(tr("Erasing flash: %1 s left").arg(event.SecondsLeft));
    m_Progress->setTextVisible(true);
    // More seconds left than at first would give a negative position; the clamp holds it at 0.
    m_Pacer->SetPosition(std::clamp(m_EraseSeconds - event.SecondsLeft, 0, m_EraseSeconds));
}

void TTransferPanel::SetProgressRange(int32_t minimum, int32_t maximum) {
    // A new range ends an erase stage, so the countdown gives way to the label and percentage.
    if (m_EraseSeconds != 0) {
        m_EraseSeconds = 0;
        m_Progress->setFormat(m_Label + " %p%");
    }
    m_Rate.Start(minimum, maximum, m_NowMs());
    m_Pacer->SetRange(minimum, maximum);
}

void TTransferPanel::SetProgressPosition(int32_t position) {
    // The rate takes the position first, so a ShowTimeLeft set off by the pacer already counts it.
    m_Rate.Update(position, m_NowMs());
    m_Pacer->SetPosition(position);
}

void TTransferPanel::SetProgressLabel(const QString& label) {
    m_EraseSeconds = 0;
    m_Label = label;
    m_LeftShown = -1;
    m_Progress->setFormat(label + " %p%");
    m_Progress->setTextVisible(true);
}

void TTransferPanel::ShowTimeLeft() {
    if (m_EraseSeconds != 0 || m_Label.isEmpty())
        return;
    const std::optional<int64_t> left =
        m_Progress->value() < m_Progress->maximum() ? m_Rate.SecondsLeft(m_NowMs()) : std::nullopt;
    // -1 stands for no time on the bar, either at its maximum or without an estimate. An unchanged
    // second leaves the format alone.
    const int64_t shown = left.value_or(-1);
    if (shown == m_LeftShown)
        return;
    m_LeftShown = shown;
    QString format = m_Label + " %p%";
    if (left)
        format += "  " + tr("%1 left").arg(QString::fromStdString(MinutesAndSeconds(*left)));
    m_Progress->setFormat(format);
}

void TTransferPanel::ShowRunning(bool running) {
    m_Start->setText(running ? tr("&Stop") : tr("&Start"));
    if (running)
        return;
    // Flushing comes before the reset: should it move the bar, ShowTimeLeft may rewrite the
    // format, and the lines below clear that.
    m_Pacer->Flush();
    m_EraseSeconds = 0;
    m_Label.clear();
    m_LeftShown = -1;
    m_Progress->setTextVisible(false);
    m_Progress->resetFormat();
}

void TTransferPanel::EnableStart(bool enabled) {
    m_Start->setEnabled(enabled);
}

// Both minimums are taken from the current font, so they hold only until the font changes. Room
// for two status lines keeps the rows below steady when a text wraps.
void TTransferPanel::FitToFont() {
    m_Status->setMinimumHeight(2 * m_Status->fontMetrics().lineSpacing());
    m_Start->setMinimumWidth(12 * m_Start->fontMetrics().averageCharWidth());
}

// The function must be callable and count milliseconds. Set it before SetProgressRange, or a
// stage's start and its later positions are timed by different clocks.
void TTransferPanel::UseClock(std::function<int64_t()> nowMs) {
    m_NowMs = std::move(nowMs);
}
