// The transfer panel's bar as the session drives it: moves held to the next
// turn of the event loop, the erase pause as a stage of its own, the time left.
#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>

#include "download/DownloadTexts.h"
#include "download/FlashUpdate.h"
#include "tests/support/FirmwareSet.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/TransferPanel.h"

namespace {

// Paint events the bar receives while it lives.
class TPaintCounter final : public QObject {
  public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
    int Paints = 0;
};

class TTransferBar : public TFormFixture {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        WriteAttributes(SampleAttributes());
        Form = MakeForm();
        Form->show();
        Form->FrontEnd().StateChanged(ssUpdating);
        QCoreApplication::processEvents();
    }
    QProgressBar& Bar() { return *Controls(*Form).Progress; }
    TTransferObserver& Observer() { return Form->Observer(); }

    std::unique_ptr<TMainWindow> Form;
};

// However many blocks one turn of the loop reports, the bar is painted once,
// at the newest of them, and not before the loop turns.
TEST_F(TTransferBar, ABurstOfPositionsIsOneRepaintAtTheNewest) {
    Observer().SetProgressLabel(Text(otImageCode));
    Observer().SetProgressRange(0, 100000);
    Observer().SetProgressPosition(0);
    QCoreApplication::processEvents();
    const TPaintCounter counter(Bar());
    for (int32_t position = 7; position <= 73000; position += 7)
        Observer().SetProgressPosition(position);
    EXPECT_EQ(counter.Paints, 0);
    EXPECT_EQ(Bar().value(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_EQ(Bar().value(), 72996);
    EXPECT_TRUE(Bar().text().startsWith("Code 72%")) << Bar().text().toStdString();
}

// Less than a thousandth of the range is no visible move: the bar waits for
// the next that is.
TEST_F(TTransferBar, ItMovesByAThousandthOfItsRangeOrMore) {
    Observer().SetProgressRange(0, 100000);
    Observer().SetProgressPosition(50000);
    QCoreApplication::processEvents();
    ASSERT_EQ(Bar().value(), 50000);
    const std::pair<int32_t, int32_t> steps[] = {
        {50099, 50000}, // under a thousandth: held
        {50100, 50100}, // a thousandth from what is shown
        {50150, 50100},
        {49000, 49000}, // back by more than a thousandth
    };
    for (const auto& [position, shown] : steps) {
        SCOPED_TRACE(position);
        Observer().SetProgressPosition(position);
        QCoreApplication::processEvents();
        EXPECT_EQ(Bar().value(), shown);
    }
}

// A held position is never the last word: the range's end shows at once, the
// end of the update shows what was held, and a new range drops the old one's.
TEST_F(TTransferBar, TheEndIsNeverLost) {
    struct TRow {
        const char* name;
        std::function<void(TMainWindow&)> then;
        int32_t shown;
        int32_t maximum;
    };
    const TRow rows[] = {
        {"the range's end, within the same turn",
         [](TMainWindow& form) { form.Observer().SetProgressPosition(1000); }, 1000, 1000},
        {"the update ends", [](TMainWindow& form) { form.FrontEnd().StateChanged(ssIdle); }, 998,
         1000},
        {"the update is stopped",
         [](TMainWindow& form) { form.FrontEnd().StateChanged(ssStopping); }, 998, 1000},
        {"the next image's range",
         [](TMainWindow& form) { form.Observer().SetProgressRange(0, 50); }, 0, 50},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Form->FrontEnd().StateChanged(ssUpdating);
        Observer().SetProgressRange(0, 1000);
        Observer().SetProgressPosition(500);
        QCoreApplication::processEvents();
        // One unit past a shown position is held; so is anything within the turn.
        Observer().SetProgressPosition(997);
        Observer().SetProgressPosition(998);
        row.then(*Form);
        EXPECT_EQ(Bar().value(), row.shown);
        EXPECT_EQ(Bar().maximum(), row.maximum);
        QCoreApplication::processEvents();
        EXPECT_EQ(Bar().value(), row.shown) << "after the loop turned";
    }
}

// The erase pause is a stage of its own: the bar counts its seconds down
// instead of standing at the loader's end, and the code takes it back.
TEST_F(TTransferBar, TheErasePauseIsAStageWithItsCountdown) {
    Observer().SetProgressLabel(Text(otImageLoader));
    Observer().SetProgressRange(0, 200);
    Observer().SetProgressPosition(190);
    QCoreApplication::processEvents();
    ASSERT_EQ(Bar().text(), "Loader 95%");

    const int32_t ticksOf40Seconds = 40000 / TickMilliseconds;
    Observer().ShowStep(ErasePauseEvent(ticksOf40Seconds));
    QCoreApplication::processEvents();
    EXPECT_EQ(Bar().text(), "Erasing flash: 40 s left");
    EXPECT_EQ(Bar().value(), 0);
    EXPECT_EQ(Bar().maximum(), 40);
    for (const int32_t secondsLeft : {39, 25, 12}) {
        SCOPED_TRACE(secondsLeft);
        Observer().ShowStep(ErasePauseEvent(secondsLeft * 1000 / TickMilliseconds));
        QCoreApplication::processEvents();
        EXPECT_EQ(Bar().text(), QString("Erasing flash: %1 s left").arg(secondsLeft));
        EXPECT_EQ(Bar().value(), 40 - secondsLeft);
    }
    EXPECT_EQ(Controls(*Form).StatusLine->text().toStdString(),
              ComposeText(ErasePauseEvent(12 * 1000 / TickMilliseconds).Text));

    Observer().SetProgressLabel(Text(otImageCode));
    Observer().SetProgressRange(0, 5000);
    Observer().SetProgressPosition(0);
    EXPECT_EQ(Bar().text(), "Code 0%");
    EXPECT_EQ(Bar().maximum(), 5000);
}

// While an image goes out the bar says how long the rest will take, at the
// rate since the image began; a finished image has no time left.
TEST_F(TTransferBar, ItShowsTheTimeLeft) {
    int64_t nowMs = 0;
    Form->Transfer().UseClock([&nowMs] { return nowMs; });
    Observer().SetProgressLabel(Text(otImageCode));
    Observer().SetProgressRange(0, 1000);
    Observer().SetProgressPosition(0);
    struct TRow {
        int64_t atMs;
        int32_t position;
        const char* text;
    };
    const TRow rows[] = {
        {100, 5, "Code 0%"}, // too soon for a rate
        {10000, 250, "Code 25%  0:30 left"},
        {20000, 500, "Code 50%  0:20 left"},
        {200000, 900, "Code 90%  0:22 left"}, // the rate fell
        {210000, 1000, "Code 100%"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.text);
        nowMs = row.atMs;
        Observer().SetProgressPosition(row.position);
        QCoreApplication::processEvents();
        EXPECT_EQ(Bar().text().toStdString(), row.text);
    }
}

} // namespace
