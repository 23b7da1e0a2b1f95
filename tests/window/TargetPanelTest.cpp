// The target panel in both windows that show it: the Application/Boot choice
// appears only for a set that carries both, Application chosen.
#include <QLabel>
#include <QRadioButton>

#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/BenchWindow.h"

// Writes a record for each upgrade type in turn, builds a new form from it and checks the three
// choice controls in the window the caller names, so that one table serves both tests below.
void TFormFixture::ExpectTheImageChoiceOnlyForACombinedSet(TTargetWindow window) {
    struct TRow {
        const char* name;
        uint8_t upgradeType;
        bool choiceShown;
    };
    const TRow rows[] = {
        {"application", utApplication, false},
        {"boot", utBoot, false},
        {"dsp", utDsp, false},
        {"application and boot", utApplicationBoot, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TImageAttributes record = SampleAttributes();
        record.UpgradeType = row.upgradeType;
        // Written before MakeForm, so the form is built with this row's upgrade type already in
        // place.
        WriteAttributes(record);
        auto form = MakeForm();
        QWidget* shown = form.get();
        // The bench is reached through the form, and only after ShowBench; otherwise the form
        // itself is searched.
        if (window == twBench) {
            form->ShowBench();
            shown = form->Bench();
        }
        const auto* heading = FindControl<QLabel>(*shown, ControlName::ImageChoiceHeading);
        const auto* application = FindControl<QRadioButton>(*shown, ControlName::ApplicationChoice);
        const auto* boot = FindControl<QRadioButton>(*shown, ControlName::BootChoice);
        // The main window is never shown here, so isVisible() would be false even for the combined
        // set; isVisibleTo() asks only whether something below the window hides the control.
        EXPECT_EQ(heading->isVisibleTo(shown), row.choiceShown);
        EXPECT_EQ(application->isVisibleTo(shown), row.choiceShown);
        EXPECT_EQ(boot->isVisibleTo(shown), row.choiceShown);
        // Checked on every row, so Application must be chosen even where the choice is hidden.
        EXPECT_TRUE(application->isChecked());
        EXPECT_FALSE(boot->isChecked());
    }
}

namespace {

using TMainForm = TFormFixture;
using TBench = TFormFixture;

// The two aliases of one fixture give separate suite names, which lets both tests carry the same
// name.
TEST_F(TMainForm, OffersApplicationOrBootOnlyForACombinedSet) {
    ExpectTheImageChoiceOnlyForACombinedSet(twMainWindow);
}

TEST_F(TBench, OffersApplicationOrBootOnlyForACombinedSet) {
    ExpectTheImageChoiceOnlyForACombinedSet(twBench);
}

} // namespace
