#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include "qt/Translations.h"
#include "tests/support/EveryText.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/BenchWindow.h"
#include "window/VersionReadout.h"

namespace {

// A port reached through a stable name, and a long reason from the system.
const std::string LongDevice = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const std::string LongReason = "Inappropriate ioctl for device";
// Large enough for a desktop, small enough to fit on the most common screen.
const QSize Screen(1920, 1080);

using TLabelOf = std::function<QLabel*(TMainWindow&)>;

struct TTextRow {
    std::string name;
    TLabelOf label;
    QString text;
};

// Every text of the operator-text table, each place filled with a long value
// that cannot be broken: a port's stable name.
std::vector<std::string> TableTexts() {
    const TTextTranslator translate = OperatorTextTranslator();
    const std::vector<TTextArgument> places(9, LongDevice);
    std::vector<std::string> texts;
    for (const TTextDefinition* text : EveryOwnText())
        texts.push_back(ComposeText(Text(*text, places), translate));
    return texts;
}

// As the window shows it in the language installed.
QString Shown(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

// The version panel's values and headings at their longest, and the intended
// target's values for records beyond the name tables.
std::vector<TTextRow> PanelTexts() {
    TVersionBlock block;
    std::memset(&block, 0xFF, sizeof block);
    // Radio 1 shows a hardware revision, radio 0 does not.
    const TVersionLabelTexts full = FormatVersionLabels(block, 1);
    std::memset(&block, 0, sizeof block);
    const TVersionLabelTexts empty = FormatVersionLabels(block, 0);
    std::vector<TTextRow> rows = {
        {"file version", [](auto& f) { return Controls(f).FileFormatVersion; },
         full.FileFormatVersion},
        {"DSP version", [](auto& f) { return Controls(f).DspSoftwareVersion; },
         full.DspSoftwareVersion},
        {"HC08 software version", [](auto& f) { return Controls(f).ControllerVersion; },
         full.ControllerVersion},
        {"hardware revision", [](auto& f) { return Controls(f).HardwareRevision; },
         full.HardwareRevision},
        {"hardware revision not applicable", [](auto& f) { return Controls(f).HardwareRevision; },
         empty.HardwareRevision},
        {"serial number", [](auto& f) { return Controls(f).RadioSerialNumber; },
         full.RadioSerialNumber},
        {"boot load version", [](auto& f) { return Controls(f).BootLoadVersion; },
         full.BootLoadVersion},
        {"boot load not applicable", [](auto& f) { return Controls(f).BootLoadVersion; },
         empty.BootLoadVersion},
        {"TPX version", [](auto& f) { return Controls(f).TpxVersion; }, full.TpxVersion},
        {"series", [](auto& f) { return Controls(f).Series; }, Shown(SeriesText(255))},
        {"upgrade type", [](auto& f) { return Controls(f).UpgradeType; },
         Shown(UpgradeTypeText(3))},
        {"upgrade type unknown", [](auto& f) { return Controls(f).UpgradeType; },
         Shown(UpgradeTypeText(255))},
        {"platform", [](auto& f) { return Controls(f).Platform; }, Shown(PlatformText(255))},
        {"branch", [](auto& f) { return Controls(f).Branch; }, Shown(BranchText(255))},
    };
    return rows;
}

// Lets the posted layout requests run until the window stops changing.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// All of `label`'s text, wrapped at its width, lies within the label, and the
// label within each widget that holds it.
void ExpectShownWhole(const QLabel& label, const QWidget& window) {
    const int indent = std::max(label.indent(), 0);
    const QRect room = label.contentsRect().adjusted(label.margin() + indent, label.margin(),
                                                     -label.margin(), -label.margin());
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(room.topLeft(), QSize(room.width(), INT_MAX / 4)), flags, label.text());
    EXPECT_LE(needed.width(), room.width()) << label.text().toStdString();
    EXPECT_LE(needed.height(), room.height()) << label.text().toStdString();
    EXPECT_TRUE(label.isVisibleTo(&window));
    for (const QWidget* inner = &label; inner != &window; inner = inner->parentWidget()) {
        const QWidget* outer = inner->parentWidget();
        ASSERT_NE(outer, nullptr);
        EXPECT_TRUE(outer->rect().contains(inner->geometry()))
            << inner->metaObject()->className() << " leaves its "
            << outer->metaObject()->className();
    }
}

// The application's font scaled by `factor` while the object lives.
class TScaledFont {
  public:
    explicit TScaledFont(double factor) : m_Saved(QApplication::font()) {
        QFont font = m_Saved;
        font.setPointSizeF(m_Saved.pointSizeF() * factor);
        QApplication::setFont(font);
    }
    ~TScaledFont() { QApplication::setFont(m_Saved); }
    TScaledFont(const TScaledFont&) = delete;
    TScaledFont& operator=(const TScaledFont&) = delete;

  private:
    QFont m_Saved;
};

// A language, and the desktop's font or one half again as large, for the
// whole test: the window is made in that language.
struct TFitCase {
    const char* language;
    double fontFactor;
};

class TTextFit : public TFormFixture, public testing::WithParamInterface<TFitCase> {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        m_Translations.emplace(GetParam().language);
        ASSERT_TRUE(m_Translations->Found());
        m_Font.emplace(GetParam().fontFactor);
        WriteAttributes(SampleAttributes());
    }
    void TearDown() override {
        m_Font.reset();
        m_Translations.reset();
    }

    std::unique_ptr<TMainWindow> ShownForm() {
        auto form = MakeForm();
        form->show();
        Settle();
        return form;
    }

  private:
    std::optional<TTranslations> m_Translations;
    std::optional<TScaledFont> m_Font;
};

TEST_P(TTextFit, EveryOperatorTextIsReadWholeOnTheStatusLine) {
    auto form = ShownForm();
    QLabel* status = Controls(*form).StatusLine;
    for (const std::string& text : TableTexts()) {
        SCOPED_TRACE(text);
        form->Observer().ShowStep({tsNote, Text(otVerbatim, {text})});
        Settle();
        ASSERT_EQ(status->text().toStdString(), text);
        ExpectShownWhole(*status, *form);
        EXPECT_LE(form->frameGeometry().width(), Screen.width());
        EXPECT_LE(form->frameGeometry().height(), Screen.height());
    }
}

TEST_P(TTextFit, PanelAndTargetValuesAreReadWholeWithThePanelOpen) {
    auto form = ShownForm();
    form->ShowOrHideVersionPanel();
    // The record's rows that a combined set hides are checked all the same.
    for (QWidget* hidden : {Controls(*form).PlatformHeading, Controls(*form).Platform,
                            Controls(*form).BranchHeading, Controls(*form).Branch})
        hidden->show();
    for (const TTextRow& row : PanelTexts()) {
        SCOPED_TRACE(row.name);
        row.label(*form)->setText(row.text);
        Settle();
        ExpectShownWhole(*row.label(*form), *form);
    }
    EXPECT_LE(form->frameGeometry().width(), Screen.width());
}

// Beside the port list: a reason with a by-id name, an adapter's long names.
TEST_P(TTextFit, PortNoteIsReadWhole) {
    auto form = ShownForm();
    for (const QString& note : {
             QString::fromStdString(LongDevice + ": in use (" + LongReason + ")"),
             QString("/dev/ttyUSB15: Prolific Technology, Inc. PL2303 Serial Port / Mobile Action "
                     "MA-8910P, serial 75830333238351C0E1B1"),
         }) {
        SCOPED_TRACE(note.toStdString());
        Controls(*form).PortNote->setText(note);
        Settle();
        ExpectShownWhole(*Controls(*form).PortNote, *form);
        EXPECT_LE(form->frameGeometry().width(), Screen.width());
    }
}

// Every caption the window shows, as found on its widgets: headings, buttons,
// choices, panel titles.
void ExpectCaptionsShownWhole(QWidget& window) {
    int captions = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        ExpectShownWhole(*label, window);
        ++captions;
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(button->height(), button->sizeHint().height());
        ++captions;
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(&window))
            continue;
        SCOPED_TRACE(box->title().toStdString());
        EXPECT_GE(box->width(), box->minimumSizeHint().width());
        EXPECT_GE(box->height(), box->minimumSizeHint().height());
        ++captions;
    }
    EXPECT_GT(captions, 0);
}

TEST_P(TTextFit, EveryCaptionOfTheWindowIsReadWhole) {
    auto form = ShownForm();
    form->ShowOrHideVersionPanel();
    // The rows a combined set hides, and the choice only such a set offers.
    for (QWidget* hidden : {static_cast<QWidget*>(Controls(*form).PlatformHeading),
                            static_cast<QWidget*>(Controls(*form).Platform),
                            static_cast<QWidget*>(Controls(*form).BranchHeading),
                            static_cast<QWidget*>(Controls(*form).Branch),
                            static_cast<QWidget*>(Controls(*form).ImageChoiceHeading),
                            static_cast<QWidget*>(Controls(*form).Application),
                            static_cast<QWidget*>(Controls(*form).Boot)})
        hidden->show();
    Settle();
    ExpectCaptionsShownWhole(*form);
    // The caption Start takes while an update runs.
    QPushButton* start = Controls(*form).Start;
    start->setText(QCoreApplication::translate("TTransferPanel", "&Stop"));
    Settle();
    EXPECT_GE(start->width(), start->sizeHint().width()) << start->text().toStdString();
    // Nothing fixed the window's text size: it is the desktop's.
    EXPECT_EQ(Controls(*form).StatusLine->font(), QApplication::font());
    EXPECT_LE(form->frameGeometry().width(), Screen.width());
}

// The bench: its captions, and every text of the table on a row's step and
// outcome, each wrapped within its column.
TEST_P(TTextFit, TheBenchReadsEveryCaptionAndRowTextWhole) {
    MakeAvailable({1, 2});
    auto form = ShownForm();
    form->ShowBench();
    TBenchWindow& bench = *form->Bench();
    TBenchControls(bench).Tick(1);
    TBenchControls(bench).Tick(2);
    Settle();
    ExpectCaptionsShownWhole(bench);
    QPushButton* stop = TBenchRowControls(bench, 1).Stop;
    EXPECT_GE(stop->width(), stop->sizeHint().width());
    EXPECT_LE(bench.frameGeometry().width(), Screen.width());
    const TBenchRowControls row(bench, 2);
    row.EraseCountdown->setText(QCoreApplication::translate("TBenchRow", "%1 s left").arg(88));
    for (const std::string& text : TableTexts()) {
        SCOPED_TRACE(text);
        row.Step->setText(QString::fromStdString(text));
        row.Outcome->setText(QString::fromStdString(text));
        Settle();
        // The rows scroll where the screen has no more room for them.
        for (QLabel* label : {row.Step, row.Outcome, row.EraseCountdown})
            ExpectShownWhole(*label, *label->parentWidget());
    }
    EXPECT_LE(bench.frameGeometry().width(), Screen.width());
}

using TFontChange = TFormFixture;

TEST_F(TFontChange, AnOpenWindowFollowsTheDesktopFont) {
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    form->show();
    Settle();
    const QSize before = form->size();
    const QString text = "Error: the major boot versions of the radio and file are different.";
    form->Observer().ShowStep({tsNote, Text(otVerbatim, {text.toStdString()})});

    const TScaledFont larger(1.5);
    Settle();
    EXPECT_EQ(Controls(*form).StatusLine->font(), QApplication::font());
    EXPECT_GT(form->width(), before.width() * 5 / 4);
    EXPECT_GT(form->height(), before.height() * 5 / 4);
    ExpectShownWhole(*Controls(*form).StatusLine, *form);
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndFontSizes, TTextFit,
    testing::Values(TFitCase{"C", 1.0}, TFitCase{"C", 1.5}, TFitCase{PseudoLanguage, 1.0},
                    TFitCase{PseudoLanguage, 1.5}, TFitCase{"de", 1.0}, TFitCase{"de", 1.5}),
    [](const testing::TestParamInfo<TFitCase>& info) {
        const std::string language = info.param.language;
        return (language == "C"    ? std::string("English")
                : language == "de" ? std::string("German")
                                   : std::string("Pseudo")) +
               (info.param.fontFactor == 1.0 ? "_DesktopFont" : "_HalfAgainAsLarge");
    });

} // namespace
