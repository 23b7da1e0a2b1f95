#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/BenchWindow.h"
#include "window/PasswordDialog.h"

namespace {

// What a screen reader announces for the widget.
QString AccessibleText(QObject* object, QAccessible::Text kind = QAccessible::Name) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(kind) : QString();
}

bool HasLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Every control the operator can reach in `top`, and each bar or value it reads.
void ExpectEveryControlNamed(QWidget* top) {
    int checked = 0;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(top))
            continue;
        const bool list =
            qobject_cast<QAbstractItemView*>(widget) && !qobject_cast<QHeaderView*>(widget);
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) &&
            !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QProgressBar*>(widget) && !list)
            continue;
        // A line edit inside a combo box is the box's own.
        if (qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        // A button may be named by its caption; every other control needs a name of its own.
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        const QString name = widget->accessibleName().isEmpty() && button
                                 ? QString(button->text()).remove('&')
                                 : widget->accessibleName();
        SCOPED_TRACE((widget->metaObject()->className() + (": " + name)).toStdString());
        EXPECT_TRUE(HasLetter(name));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

using TAccessibility = TFormFixture;

TEST_F(TAccessibility, EveryControlAndValueHasAName) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->ShowOrHideVersionPanel();
    ASSERT_TRUE(Controls(*form).VersionPanel->isVisibleTo(form.get()));
    ASSERT_TRUE(Controls(*form).Boot->isVisibleTo(form.get()));
    ExpectEveryControlNamed(form.get());

    TPasswordDialog dialog(form.get());
    ExpectEveryControlNamed(&dialog);

    // The bench's rows each say whose port their bar and Stop are.
    MakeAvailable({2, 3});
    form->Ports().Probe();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    TBenchControls(bench).Tick(2);
    TBenchControls(bench).Tick(3);
    ExpectEveryControlNamed(&bench);
    EXPECT_EQ(AccessibleText(TBenchRowControls(bench, 3).Stop), "Stop COM 3");
    EXPECT_EQ(AccessibleText(TBenchRowControls(bench, 3).Progress), "Progress of COM 3");
    EXPECT_EQ(AccessibleText(TBenchControls(bench).PortList), "Ports of the bench");
    EXPECT_EQ(AccessibleText(TPasswordControls(dialog).Field), "Factory password");

    // Values are named after their headings, not after what they show.
    const std::pair<QLabel*, QString> values[] = {
        {Controls(*form).Series, "Series"},
        {Controls(*form).UpgradeType, "Upgrade Type"},
        {Controls(*form).Platform, "Platform"},
        {Controls(*form).Branch, "Branch"},
        {Controls(*form).StatusLine, "Status"},
        {Controls(*form).FileFormatVersion, "File Format Version"},
        {Controls(*form).DspSoftwareVersion, "DSP Software Version"},
        {Controls(*form).ControllerVersion, "HC08 Software Version"},
        {Controls(*form).HardwareRevision, "Hardware Revision"},
        {Controls(*form).RadioSerialNumber, "Radio Serial Number"},
        {Controls(*form).BootLoadVersion, "Boot Load Version"},
        {Controls(*form).TpxVersion, "TPX Version"},
    };
    for (const auto& [label, name] : values) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(AccessibleText(label).toStdString(), name.toStdString());
    }
    EXPECT_EQ(Controls(*form).PortList->accessibleName(), "COM port");
    EXPECT_EQ(AccessibleText(Controls(*form).VersionPanelToggle),
              "Show or hide version information");
    // Start's name follows its caption.
    EXPECT_EQ(AccessibleText(Controls(*form).Start), "Start");
    form->FrontEnd().StateChanged(ssUpdating);
    EXPECT_EQ(AccessibleText(Controls(*form).Start), "Stop");
}

// The change event itself reaches only a running accessibility bridge, which
// the offscreen platform has none of; what the bridge would read is checked.
TEST_F(TAccessibility, StatusLabelCarriesTheStatusAsItsDescription) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    for (const char* status : {"Opening port", "Transferring"}) {
        form->Observer().ShowStep({tsNote, Text(otVerbatim, {status})});
        EXPECT_EQ(
            AccessibleText(Controls(*form).StatusLine, QAccessible::Description).toStdString(),
            status);
        EXPECT_EQ(AccessibleText(Controls(*form).StatusLine).toStdString(), "Status");
    }
}

TEST_F(TAccessibility, KeyboardReachesRetrieveAndTheToggleWithThePanelCollapsed) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_FALSE(Controls(*form).VersionPanel->isVisible());

    // No port is free: the attempted readout says so.
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "COM Port");

    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(Controls(*form).VersionPanel->isVisible());
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(Controls(*form).VersionPanel->isVisible());
}

} // namespace
