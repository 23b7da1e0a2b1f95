// Outside words in the window: a radio's process's step text, serial number
// and versions in its bench row, each string of the hostile table shown safe.
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <gtest/gtest.h>

#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/WindowControls.h"
#include "window/BenchRow.h"

namespace {

TEST(SafeTextView, ABenchRowShowsWhatItsChildSaysSafely) {
    for (const THostileText& text : HostileTexts()) {
        SCOPED_TRACE(text.Name);
        const QString shown = QString::fromStdString(text.Shown);
        QWidget parent;
        auto* grid = new QGridLayout(&parent);
        TBenchRow row({4, true, QString::fromStdString("/dev/tty" + text.Outside), "FT232", {}},
                      &parent);
        row.PlaceIn(*grid, 0);
        const TBenchRowControls controls(parent, 4);
        const QString device =
            QFileInfo(QString::fromStdString("/dev/tty" + text.Shown)).fileName();
        EXPECT_EQ(controls.Port->text(), "COM 4\n" + device + "\nFT232");

        TRadioEvent read;
        read.Kind = ekRadioRead;
        read.SerialNumber = text.Outside;
        read.Versions = {{Text(otControllerVersion), "controllerVersion", Verbatim(text.Outside)}};
        row.Show(read);
        EXPECT_EQ(controls.SerialNumber->text(), shown);
        EXPECT_EQ(controls.Versions->text(), "Controller " + shown);

        TRadioEvent step;
        step.Kind = ekStep;
        step.Step = TStepEvent(tsDownloadingLoader, Verbatim(text.Outside));
        row.Show(step);
        EXPECT_EQ(controls.Step->text(), shown);

        TRadioEvent label;
        label.Kind = ekProgressLabel;
        label.Label = Verbatim(text.Outside);
        row.Show(label);
        EXPECT_EQ(controls.Progress->format(), shown + " %p%");
    }
}

} // namespace
