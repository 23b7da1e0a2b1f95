// Names for assistive technology and the keyboard commands that reach what
// the mouse reaches, also while the version panel is collapsed.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "window/BrantwickMainForm.h"

namespace {

// The heading as a name: without the trailing colon a screen reader would say.
QString NameOfHeading(const QString& heading) {
    QString name = heading;
    if (name.endsWith(':'))
        name.chop(1);
    return name;
}

} // namespace

void TBrantwickMainDispForm::BuildAccessibility() {
    m_ComportComboBox->setAccessibleName("COM port");
    m_ComportHeadingLabel->setBuddy(m_ComportComboBox);
    // The name follows the caption, Start or Stop.
    m_StartButton->setAccessibleDescription("Starts the code update, or stops it while it runs");
    m_RetrieveVersionInfoButton->setAccessibleName("Retrieve");
    m_RetrieveVersionInfoButton->setAccessibleDescription(
        "Reads the version information from the radio (Ctrl+R)");
    m_ProgressBar->setAccessibleName("Progress");
    m_StatusLabel->setAccessibleName("Status");
    m_StatusLabel->setAccessibleDescription(m_StatusLabel->text());
    m_ApplicationRadioButton->setAccessibleName("Application");
    m_BootRadioButton->setAccessibleName("Boot");
    m_ToggleVersionInfoSpeedButton->setAccessibleName("Show or hide version information");

    const std::pair<QLabel*, QLabel*> targetRows[] = {
        {m_TargetSeriesHeadingLabel, m_TargetSeriesLabel},
        {m_TargetUpgradeTypeHeadingLabel, m_TargetUpgradeTypeLabel},
        {m_TargetPlatformHeadingLabel, m_TargetPlatformLabel},
        {m_TargetSeriesBranchHeadingLabel, m_TargetSeriesBranchLabel},
    };
    for (auto [heading, value] : targetRows)
        value->setAccessibleName(NameOfHeading(heading->text()));

    m_RetrieveAction = new QAction("Retrieve version information", this);
    m_RetrieveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    addAction(m_RetrieveAction);
    connect(m_RetrieveAction, &QAction::triggered, this, [this] {
        if (m_Session.State() == ssIdle)
            RetrieveVersions();
    });
    m_ToggleVersionInfoAction = new QAction("Show or hide version information", this);
    m_ToggleVersionInfoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(m_ToggleVersionInfoAction);
    connect(m_ToggleVersionInfoAction, &QAction::triggered, this,
            [this] { ShowOrHideVersionPanel(); });
}

void TBrantwickMainDispForm::AnnounceStatus() {
    m_StatusLabel->setAccessibleDescription(m_StatusLabel->text());
    // The name stays "Status"; the description carries the news.
    QAccessibleEvent changed(m_StatusLabel, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
