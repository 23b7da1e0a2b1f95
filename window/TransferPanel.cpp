/*
 * Lays out the transfer group on one grid that it shares with two other parts: the port picker is
 * placed from row 0, the image choice at row 0 from column 3, and the panel's own status, progress
 * bar and button go below. The button decides nothing; it raises StartOrStopPressed, and the owner
 * answers through ShowRunning and EnableStart. Progress and status likewise arrive from outside,
 * so the panel keeps no update state beyond what its widgets display.
 */
#include "window/TransferPanel.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "window/ControlNames.h"
#include "window/LabelStyle.h"
#include "window/PortPicker.h"
#include "window/TargetPanel.h"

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
    // Text stays off until SetProgressLabel supplies one, so a bar at rest shows no bare
    // percentage.
    m_Progress->setTextVisible(false);
    m_Start = new QPushButton(tr("&Start"), this);
    m_Start->setObjectName(ControlName::StartButton);
    connect(m_Start, &QPushButton::clicked, this, [this] { emit StartOrStopPressed(); });

    // Column 2 keeps a gap of at least 16 pixels; it and column 5 carry equal stretch and so share
    // spare width evenly.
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
    // Set before the event below is raised, since a screen reader answers the event by reading the
    // description back.
    m_Status->setAccessibleDescription(text);
    // The name stays "Status"; the description carries the news.
    QAccessibleEvent changed(m_Status, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TTransferPanel::SetProgressRange(int32_t minimum, int32_t maximum) {
    m_Progress->setRange(minimum, maximum);
}

void TTransferPanel::SetProgressPosition(int32_t position) {
    m_Progress->setValue(position);
}

void TTransferPanel::SetProgressLabel(const QString& label) {
    // QProgressBar fills in %p itself: the label "Boot" at 45 percent reads "Boot 45%". A %p, %v
    // or %m inside the label would be replaced as well.
    m_Progress->setFormat(label + " %p%");
    m_Progress->setTextVisible(true);
}

void TTransferPanel::ShowRunning(bool running) {
    m_Start->setText(running ? tr("&Stop") : tr("&Start"));
    if (running)
        return;
    // Only the text goes at rest; range and position stay where the last update left them.
    m_Progress->setTextVisible(false);
    m_Progress->resetFormat();
}

void TTransferPanel::EnableStart(bool enabled) {
    m_Start->setEnabled(enabled);
}

void TTransferPanel::FitToFont() {
    // Pixel sizes taken from the current font, so a font change needs another call.
    m_Status->setMinimumHeight(2 * m_Status->fontMetrics().lineSpacing());
    m_Start->setMinimumWidth(12 * m_Start->fontMetrics().averageCharWidth());
}
