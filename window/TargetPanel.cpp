/*
 * Builds a grid of heading and value labels that ShowAttributes refills, and a pair of radio
 * buttons for the image choice. The pair is made here but laid out elsewhere: PlaceChoiceIn moves
 * it, hidden, into the caller's grid, and OfferChoice makes it visible. IsBootChosen asks the
 * button itself, so there is no second copy of the choice to keep in step.
 */
#include "window/TargetPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include "qt/Translations.h"
#include "window/ControlNames.h"
#include "window/LabelStyle.h"

namespace {

QString Shown(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

} // namespace

TTargetPanel::TTargetPanel(QWidget* parent) : QGroupBox(tr("Intended Target Radio"), parent) {
    setObjectName(ControlName::TargetPanel);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    m_SeriesHeading = new QLabel(tr("Series:"), this);
    m_Series = MakeWrappingLabel(this, "8200");
    m_UpgradeTypeHeading = new QLabel(tr("Upgrade Type:"), this);
    m_UpgradeType = MakeWrappingLabel(this, Shown(UpgradeTypeText(utApplication)));
    m_PlatformHeading = new QLabel(tr("Platform:"), this);
    m_Platform = MakeWrappingLabel(this, "Power PC");
    m_BranchHeading = new QLabel(tr("Branch:"), this);
    m_Branch = MakeWrappingLabel(this, "Non TPX");
    grid->addWidget(m_SeriesHeading, 0, 0, Qt::AlignTop);
    grid->addWidget(m_Series, 0, 1);
    grid->addWidget(m_PlatformHeading, 0, 2, Qt::AlignTop);
    grid->addWidget(m_Platform, 0, 3);
    grid->addWidget(m_UpgradeTypeHeading, 1, 0, Qt::AlignTop);
    grid->addWidget(m_UpgradeType, 1, 1);
    grid->addWidget(m_BranchHeading, 1, 2, Qt::AlignTop);
    grid->addWidget(m_Branch, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Explicitly hidden, these stay hidden when the panel is shown. ShowAttributes still fills
    // them, so their texts follow the set.
    for (QLabel* hidden : {m_PlatformHeading, m_Platform, m_BranchHeading, m_Branch})
        hidden->hide();

    const std::tuple<QLabel*, const char*, QLabel*, const char*> rows[] = {
        {m_SeriesHeading, ControlName::SeriesHeading, m_Series, ControlName::Series},
        {m_UpgradeTypeHeading, ControlName::UpgradeTypeHeading, m_UpgradeType,
         ControlName::UpgradeType},
        {m_PlatformHeading, ControlName::PlatformHeading, m_Platform, ControlName::Platform},
        {m_BranchHeading, ControlName::BranchHeading, m_Branch, ControlName::Branch},
    };
    // Each value takes its accessible name from its heading, so a screen reader can say what a
    // bare text such as 8200 belongs to.
    for (auto [heading, headingName, value, name] : rows) {
        heading->setObjectName(headingName);
        value->setObjectName(name);
        value->setAccessibleName(NameOfHeading(heading->text()));
    }

    // In the transfer panel once placed; made here, so the keyboard reaches
    // the choice after the port list only when the port picker is made first.
    m_ChoiceHeading = new QLabel(tr("Upgrade Type:"), parent);
    m_ChoiceHeading->setObjectName(ControlName::ImageChoiceHeading);
    m_Application = new QRadioButton(tr("Application"), parent);
    m_Application->setObjectName(ControlName::ApplicationChoice);
    // Application stands until Boot is picked, so IsBootChosen answers false even when the choice
    // is never offered.
    m_Application->setChecked(true);
    m_Boot = new QRadioButton(tr("Boot"), parent);
    m_Boot->setObjectName(ControlName::BootChoice);
    m_Application->setAccessibleName(tr("Application"));
    m_Boot->setAccessibleName(tr("Boot"));
}

void TTargetPanel::ShowAttributes(const TImageAttributes& attributes) {
    m_Series->setText(Shown(SeriesText(attributes.Series)));
    m_Platform->setText(Shown(PlatformText(attributes.Platform)));
    m_Branch->setText(Shown(BranchText(attributes.Branch)));
    m_UpgradeType->setText(Shown(UpgradeTypeText(attributes.UpgradeType)));
}

// Adding them hands the widgets to the widget that holds the grid. Both buttons move together, so
// they stay siblings and checking one unchecks the other. With row 0 and column 3, the heading
// lands at 0,3, Application at 0,4 and Boot at 1,4.
void TTargetPanel::PlaceChoiceIn(QGridLayout& grid, int row, int column) {
    grid.addWidget(m_ChoiceHeading, row, column);
    grid.addWidget(m_Application, row, column + 1);
    grid.addWidget(m_Boot, row + 1, column + 1);
    // Without an explicit hide they would appear along with their new parent. The casts give the
    // braced list one element type.
    for (QWidget* hidden : {static_cast<QWidget*>(m_ChoiceHeading),
                            static_cast<QWidget*>(m_Application), static_cast<QWidget*>(m_Boot)})
        hidden->hide();
}

void TTargetPanel::OfferChoice() {
    m_ChoiceHeading->show();
    m_Application->show();
    m_Boot->show();
}

bool TTargetPanel::IsBootChosen() const {
    return m_Boot->isChecked();
}

// Disabling leaves the checked button as it is, so IsBootChosen gives the same answer while
// locked.
void TTargetPanel::LockChoice(bool locked) {
    m_Application->setEnabled(!locked);
    m_Boot->setEnabled(!locked);
}
