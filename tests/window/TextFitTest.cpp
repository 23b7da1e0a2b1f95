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

#include "download/BlockTransfer.h"
#include "download/FlashUpdate.h"
#include "images/WorkingDirectory.h"
#include "link/LinkResult.h"
#include "session/SlowAdapter.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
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

QLabel* Status(TMainWindow& form) {
    return Controls(form).StatusLine;
}

// Every text the status line can show; the texts built from results come
// from the functions that build them.
std::vector<TTextRow> StatusTexts(const std::string& workingFolder) {
    std::vector<TTextRow> rows;
    const auto add = [&](const std::string& name, const std::string& text) {
        rows.push_back({name, Status, QString::fromStdString(text)});
    };
    for (const char* text : {
             "Idle",
             "Settings file unusable; no port is opened until it is repaired.",
             "Update stopped.",
             "Extracting embedded files...",
             "Could not create a working folder for the embedded files.",
             "Could not write the embedded files to the working folder.",
             "Could not read embedded Loader file.",
             "Could not read embedded Code file.",
             "The COM port could not be opened.",
             "Communication error while trying to retrieve boot version.",
             "Error: the major boot versions of the radio and file are different.",
             "The boot version is current and does not need to be upgraded.",
             "Checking target radio...",
             "Could not read the radio's serial number and versions; the update goes on.",
             "The target radio did not report its boot version.",
             "Communication error while trying to check target radio.",
             "Target radio is not of the same type as the intended radio.",
             "Could not open the extracted firmware files.",
             "Preparing to download ...",
             "Downloading Application code ...",
             "Downloading Loader code ...",
             "Downloading Loader code...",
             "Downloading page 255 of 255 from input DSP file ...",
             "Download finished.",
             "Download finished",
         })
        add(text, text);
    add("erase pause", StepText(ErasePauseEvent(INT32_MAX)));
    add("record too long", FailureText(RecordTooLong("Loader", INT32_MAX)));
    add("slow adapter",
        SlowAdapterWarning({"ftdi_sio: latency timer 255 ms", 255, "ttyUSB15"}, INT32_MAX));

    const std::string page = workingFolder + "/Page255";
    const std::string dsp = "DSP download failed: ";
    for (const std::string& reason : {
             dsp + "cannot read page file " + page + " (" + LongReason + ").",
             dsp + "page file " + page + " does not hold the page that was written.",
             dsp + "cannot create page file " + page + " (" + LongReason + ").",
             dsp + "a section of the DSP file lies before the start of page 255.",
             dsp + "a section of the DSP file would make page 255 larger than 16 MiB.",
             dsp + "cannot read the DSP file (" + LongReason + ").",
             dsp + "cannot write page file " + page + " (" + LongReason + ").",
             dsp + "the DSP file ends inside its section table.",
         }) {
        TTransferFailure file;
        file.Kind = fkFile;
        file.Reason = reason;
        add("file: " + reason, FailureText(file));
    }

    const std::pair<TFailureKind, const char*> kinds[] = {
        {fkStopped, "stopped"},   {fkNoResponse, "silent radio"},
        {fkChecksum, "checksum"}, {fkVerify, "verify"},
        {fkPort, "port"},         {fkCableLost, "cable lost"},
    };
    for (const char* download : {"Code", "DSP"}) {
        for (const char* where : {"Loader, pair 2147483647", "page 255 of 255, end"}) {
            for (const auto& [kind, kindName] : kinds) {
                // Only a checksum failure words itself by the resends.
                for (int32_t resends : {0, 4}) {
                    if (kind != fkChecksum && resends == 0)
                        continue;
                    TTransferFailure failure;
                    failure.Kind = kind;
                    failure.Download = download;
                    failure.Where = where;
                    failure.Address = 0xFFFFFFFF;
                    failure.Resends = resends;
                    failure.Device = LongDevice;
                    failure.Reason = LongReason;
                    add(std::string(download) + ", " + kindName + " at " + where + ", " +
                            std::to_string(resends) + " resends",
                        FailureText(failure));
                }
            }
        }
    }
    return rows;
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
        {"HC08 software version heading",
         [](auto& f) { return Controls(f).ControllerVersionHeading; }, "HC08 Software Version:"},
        {"series", [](auto& f) { return Controls(f).Series; },
         QString::fromStdString(SeriesName(255))},
        {"upgrade type", [](auto& f) { return Controls(f).UpgradeType; },
         QString::fromStdString(UpgradeTypeName(3))},
        {"upgrade type unknown", [](auto& f) { return Controls(f).UpgradeType; },
         QString::fromStdString(UpgradeTypeName(255))},
        {"platform", [](auto& f) { return Controls(f).Platform; },
         QString::fromStdString(PlatformName(255))},
        {"branch", [](auto& f) { return Controls(f).Branch; },
         QString::fromStdString(BranchName(255))},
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

// The desktop's font, or one half again as large, for the whole test.
class TTextFit : public TFormFixture, public testing::WithParamInterface<double> {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        m_Font.emplace(GetParam());
        WriteAttributes(SampleAttributes());
    }
    void TearDown() override { m_Font.reset(); }

    std::unique_ptr<TMainWindow> ShownForm() {
        auto form = MakeForm();
        form->show();
        Settle();
        return form;
    }

  private:
    std::optional<TScaledFont> m_Font;
};

TEST_P(TTextFit, EveryStatusTextIsReadWhole) {
    TWorkingDirectory folder;
    ASSERT_TRUE(folder.Create());
    auto form = ShownForm();
    for (const TTextRow& row : StatusTexts(folder.Path())) {
        SCOPED_TRACE(row.name);
        form->Observer().ShowStep({tsNote, Text(otVerbatim, {row.text.toStdString()})});
        Settle();
        ASSERT_EQ(Status(*form)->text(), row.text);
        ExpectShownWhole(*Status(*form), *form);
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

TEST_P(TTextFit, ButtonsAndHeadingsGrowWithTheFont) {
    auto form = ShownForm();
    form->ShowOrHideVersionPanel();
    Settle();
    for (QPushButton* button : {Controls(*form).Start, Controls(*form).Retrieve}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(button->height(), button->sizeHint().height());
    }
    for (QGroupBox* box : {Controls(*form).TargetPanel, Controls(*form).TransferPanel,
                           Controls(*form).VersionPanel}) {
        SCOPED_TRACE(box->title().toStdString());
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()));
        EXPECT_GE(box->height(), box->minimumSizeHint().height());
    }
    for (QLabel* heading : {Controls(*form).StatusHeading, Controls(*form).PortHeading,
                            Controls(*form).SeriesHeading, Controls(*form).UpgradeTypeHeading}) {
        SCOPED_TRACE(heading->text().toStdString());
        ExpectShownWhole(*heading, *form);
    }
    // Nothing fixed the window's text size: it is the desktop's.
    EXPECT_EQ(Controls(*form).StatusLine->font(), QApplication::font());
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

INSTANTIATE_TEST_SUITE_P(FontSizes, TTextFit, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("DesktopFont")
                                                      : std::string("HalfAgainAsLarge");
                         });

} // namespace
