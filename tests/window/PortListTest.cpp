/*
 * Checks how the port list looks, orders its entries and reacts to ports coming and going. The
 * colour rules are tested first as plain values, then as pixels painted by the list's delegate and
 * by the closed list. The remaining tests build a window over the fixture's port files and follow
 * one rule: availability may reorder, grey or annotate the entries, but the selected COM number
 * changes only by the operator's choice. Port files and settings must be in place before
 * MakeForm(), since the window probes at start-up.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cmath>

#include "tests/support/FakePortWatch.h"
#include "tests/support/WindowControls.h"
#include "tests/window/FormFixture.h"
#include "window/PortComboBox.h"

namespace {

// Halfway from the test palette's text to its base.
const QColor Faded(126, 121, 117);
// Equal to the Base role of the test palette, because painted pixels are compared with it exactly.
const QColor Base(250, 240, 230);

// Distinct colours, so each role can be told apart.
QPalette TestPalette() {
    QPalette palette;
    // The three groups are set alike, so a result cannot depend on which group the code under test
    // reads.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Text (1, 2, 3) and base (250, 240, 230) average to 125.5, 121 and 116.5, which round up
        // to the Faded colour (126, 121, 117).
        palette.setColor(group, QPalette::Text, QColor(1, 2, 3));
        palette.setColor(group, QPalette::Base, QColor(250, 240, 230));
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 0));
    }
    return palette;
}

// Walks through the combinations of available, enabled and selected. The highlight belongs only to
// a selected, available entry in an enabled list. An entry that is faded and selected is still
// filled, but with the base colour.
TEST(PortItemColours, FadedForUnavailableAndNeverHighlighted) {
    const QPalette palette = TestPalette();
    const QColor text(1, 2, 3), base(250, 240, 230), highlight(0, 0, 200),
        highlightText(255, 255, 0);
    struct TRow {
        const char* name;
        bool available, enabled, selected;
        QColor text;
        bool fill;
        QColor background;
    };
    const TRow rows[] = {
        {"available", true, true, false, text, false, base},
        {"available, selected", true, true, true, highlightText, true, highlight},
        {"unavailable", false, true, false, Faded, false, base},
        {"unavailable, selected", false, true, true, Faded, true, base},
        {"available in a disabled list", true, false, false, Faded, false, base},
        {"available and selected in a disabled list", true, false, true, Faded, true, base},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TPortItemColours colours =
            PortItemColours(row.available, row.enabled, row.selected, palette);
        EXPECT_EQ(colours.text, row.text);
        EXPECT_EQ(colours.fill, row.fill);
        // Without a fill the background is not painted, so its value is left unchecked.
        if (row.fill) {
            EXPECT_EQ(colours.background, row.background);
        }
    }
}

// Contrast of two colours as the accessibility guidelines reckon it: 1 for
// none, 21 for black on white.
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel is first made linear, then weighted by how bright the
    // eye finds it.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    // Putting the brighter colour on top makes the order of the arguments irrelevant. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A desktop's dark theme: light text on a near-black list.
QPalette DarkPalette() {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Halfway between text 220 and base 30 lies grey 125. Its contrast is about 3.0 to the
        // text and about 4.0 to the base, so such a grey meets both limits of the test below.
        palette.setColor(group, QPalette::Text, QColor(220, 220, 220));
        palette.setColor(group, QPalette::Base, QColor(30, 30, 30));
        palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        palette.setColor(group, QPalette::HighlightedText, QColor(20, 20, 20));
    }
    return palette;
}

// Uses contrast limits instead of fixed colours, so the rules are also held to palettes that the
// exact table above does not cover.
TEST(PortItemColours, ReadableAndToldApartInLightAndDarkPalettes) {
    // The style is created by name so that the light palette does not depend on the desktop's
    // theme. The caller owns what create() returns.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_NE(fusion, nullptr);
    struct TRow {
        const char* name;
        QPalette palette;
    };
    const TRow rows[] = {{"light", fusion->standardPalette()}, {"dark", DarkPalette()}};
    for (const TRow& row : rows) {
        const QColor base = row.palette.color(QPalette::Active, QPalette::Base);
        const QColor text = row.palette.color(QPalette::Active, QPalette::Text);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (selected ? ", selected" : ""));
            const TPortItemColours available = PortItemColours(true, true, selected, row.palette);
            const TPortItemColours unavailable =
                PortItemColours(false, true, selected, row.palette);
            // An entry without a fill shows the list's base behind its text, so that is the colour
            // to measure against.
            const QColor availableBackground = available.fill ? available.background : base;
            const QColor unavailableBackground = unavailable.fill ? unavailable.background : base;
            EXPECT_GE(Contrast(available.text, availableBackground), 3.0);
            EXPECT_GE(Contrast(unavailable.text, unavailableBackground), 3.0);
            // Beside an available entry, an unavailable one looks different.
            EXPECT_GE(Contrast(unavailable.text, text), 2.0);
            // No bright patch in a dark list.
            EXPECT_EQ(unavailableBackground, base);
        }
    }
}

using TPortList = TFormFixture;

// Paints one entry of the list as its drop-down would.
QImage PaintEntry(TMainWindow& form, int index, bool selected) {
    // Hands the delegate a hand-made option instead of opening the drop-down, so the result does
    // not depend on a popup being on screen.
    QImage image(60, 16, QImage::Format_RGB32);
    // Black is neither the base nor the highlight, so finding one of those at a pixel proves that
    // the delegate painted it.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = TestPalette();
    option.font = Controls(form).PortList->font();
    // The enabled flag is set even when the window is updating, so the fading expected in that
    // state has to come from elsewhere than this option.
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    QAbstractItemDelegate* delegate = Controls(form).PortList->itemDelegate();
    delegate->paint(&painter, option, Controls(form).PortList->model()->index(index, 0));
    // Painting has to end before the image is returned, as an image should not be copied while a
    // painter is active on it.
    painter.end();
    return image;
}

// Looks for an exact match. Smoothed edges of letters are blends, so at least one pixel must carry
// the full text colour.
bool HasPixel(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_F(TPortList, DrawsUnavailableEntriesFadedOnTheListsBase) {
    MakeAvailable({3});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();

    // COM1 has no port file. It is painted as selected because that is the harder case: the
    // highlight must give way to the base. Pixel (1, 1) lies in the corner, clear of the text.
    const QImage unavailable = PaintEntry(*form, form->Ports().RowOfComNumber(1), true);
    EXPECT_EQ(unavailable.pixelColor(1, 1), Base);
    EXPECT_TRUE(HasPixel(unavailable, Faded));

    const QImage available = PaintEntry(*form, form->Ports().RowOfComNumber(3), true);
    EXPECT_EQ(available.pixelColor(1, 1), QColor(0, 0, 200));
    EXPECT_FALSE(HasPixel(available, Faded));

    // During an update even the available COM3 is drawn faded.
    form->FrontEnd().StateChanged(ssUpdating);
    EXPECT_TRUE(HasPixel(PaintEntry(*form, form->Ports().RowOfComNumber(3), false), Faded));
}

// Darkest pixel of the closed list's text, left of the arrow.
int DarkestTextPixel(TMainWindow& form) {
    // Grabs the widget as it would be drawn. The scan starts at x = 4 to stay off the left edge.
    const QImage image = Controls(form).PortList->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 4; x < image.width() / 2; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Grey text must be no darker than 120 and normal text darker than 80. The gap between the limits
// keeps a borderline shade from passing as either.
TEST_F(TPortList, ClosedListShowsAnUnavailableSelectionInGrey) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    // The window starts on COM1 although only COM2 is there, so the first picture already shows an
    // unavailable selection.
    ASSERT_EQ(form->Ports().SelectedComNumber(), 1);
    EXPECT_GE(DarkestTextPixel(*form), 120);

    Controls(*form).PortList->setCurrentIndex(form->Ports().RowOfComNumber(2));
    EXPECT_LT(DarkestTextPixel(*form), 80);

    // COM2 is still available here; it is the update that turns the closed list grey.
    form->FrontEnd().StateChanged(ssUpdating);
    EXPECT_GE(DarkestTextPixel(*form), 120);
}

// With COM3 and COM7 present the rows run 3, 7, 1, 2, 4 and so on, so row and COM number have to
// be converted in both directions.
TEST_F(TPortList, ProbesEveryPortAndNamesItsDevice) {
    MakeAvailable({3, 7});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    ASSERT_EQ(Controls(*form).PortList->count(), PortCount);
    // The ports that are there come first, each part in COM order.
    EXPECT_EQ(form->Ports().ComNumberOfRow(0), 3);
    EXPECT_EQ(form->Ports().ComNumberOfRow(1), 7);
    EXPECT_EQ(form->Ports().ComNumberOfRow(2), 1);
    EXPECT_EQ(form->Ports().ComNumberOfRow(PortCount - 1), PortCount);
    // Goes by COM number and looks up the row, so the check of each entry does not depend on where
    // it was sorted.
    for (int n = 1; n <= PortCount; ++n) {
        SCOPED_TRACE(n);
        const int row = form->Ports().RowOfComNumber(n);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Controls(*form).PortList->itemText(row), QString("COM %1").arg(n));
        const bool available = n == 3 || n == 7;
        EXPECT_EQ(form->Ports().IsAvailable(row), available);
        // An unavailable port's tooltip says why.
        EXPECT_EQ(Controls(*form).PortList->itemData(row, Qt::ToolTipRole).toString(),
                  available ? PortFile(n) : PortFile(n) + ": missing (No such file or directory)");
    }
    // Start-up never moves the selection, even off an unavailable COM1.
    EXPECT_EQ(form->Ports().SelectedComNumber(), 1);
    // Valid rows are 0 to PortCount - 1. The row on either side must answer false, which also
    // covers the -1 that a combo box gives when nothing is selected.
    EXPECT_FALSE(form->Ports().IsAvailable(-1));
    EXPECT_FALSE(form->Ports().IsAvailable(PortCount));
}

// Each pass takes a choice through three stages: a keyboard step onto the entry, a click on
// Retrieve, and a second window that has to start on the same port.
TEST_F(TPortList, TheOperatorsChoiceStaysAndIsTheNextStartsSelection) {
    struct TRow {
        const char* name;
        std::set<int> available;
        int chosen; // COM number, the entry above it is selected first
        bool availableNote;
    };
    const TRow rows[] = {
        {"unavailable chosen, COM3 and COM7 free", {3, 7}, 5, false},
        {"available chosen", {3, 7}, 7, true},
        {"nothing free", {}, 5, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The port files outlast a window, so those of the previous pass are removed first.
        // Removing one that is not there does no harm.
        for (int n = 1; n <= PortCount; ++n)
            QFile::remove(PortFile(n));
        MakeAvailable(row.available);
        WriteAttributes(SampleAttributes());
        auto form = MakeForm();
        // The operator steps down the closed list with the keyboard.
        QComboBox& list = *Controls(*form).PortList;
        // Selects the entry above, so that one key press lands on the chosen one. With COM3 and
        // COM7 free, COM5 is in row 5 and the step starts on COM4 in row 4; COM7 is in row 1 and
        // the step starts on COM3. The chosen port must therefore not be in row 0.
        list.setCurrentIndex(form->Ports().RowOfComNumber(row.chosen) - 1);
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(form->Ports().SelectedComNumber(), row.chosen);
        // Beside the list: why the port cannot be used, or what it is.
        const QString note = Controls(*form).PortNote->text();
        if (row.availableNote)
            EXPECT_EQ(note, PortFile(row.chosen) + ": pseudo-terminal");
        else
            EXPECT_EQ(note, PortFile(row.chosen) + ": missing (No such file or directory)");
        // isVisibleTo asks whether the note would show along with the form, so the answer does not
        // hang on the form being on screen.
        EXPECT_TRUE(Controls(*form).PortNote->isVisibleTo(form.get()));
        // The closed list's accessible description carries the same text, so a screen reader gives
        // the reason too.
        EXPECT_EQ(list.accessibleDescription(), note);

        // Retrieve on it says why and leaves the choice where it is.
        Boxes.clear();
        Controls(*form).Retrieve->click();
        EXPECT_EQ(form->Ports().SelectedComNumber(), row.chosen);
        // For an available port only the unchanged selection is checked after the click.
        if (!row.availableNote) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_TRUE(Boxes[0].text.endsWith(note)) << Boxes[0].text.toStdString();
            EXPECT_FALSE(Port.IsOpen());
        }

        // The next window starts on it, wherever its entry is.
        form.reset();
        // The first window is destroyed by now, so the choice can only have reached this one
        // through something stored outside the window.
        auto next = MakeForm();
        EXPECT_EQ(next->Ports().SelectedComNumber(), row.chosen);
    }
}

// udev's monitor reports a cable plugged in and out: the list follows at
// once, with the adapter's names, and the selection stays where it was.
TEST_F(TPortList, HotPlugUpdatesTheListAndKeepsTheSelection) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    // Before the window, which lets go of it when it closes.
    TFakePortWatch udev;
    auto form = MakeForm();
    form->Ports().UsePortWatch(udev);
    const int chosen = 5;
    Controls(*form).PortList->setCurrentIndex(form->Ports().RowOfComNumber(chosen));
    // COM5 has to start out unavailable and below COM2, or the move expected later would prove
    // nothing.
    ASSERT_FALSE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(chosen)));
    ASSERT_EQ(form->Ports().ComNumberOfRow(0), 2);

    // The FTDI cable comes in as COM5's device.
    MakeAvailable({chosen});
    // The properties are keyed by the port's own file and must be set before the report, because
    // the list is checked right after it without running the event loop.
    udev.Devices[PortFile(chosen).toStdString()] = {
        {"ID_BUS", "usb"},
        {"ID_VENDOR_FROM_DATABASE", "Future Technology Devices International, Ltd"},
        {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
        {"ID_SERIAL_SHORT", "A50285BI"},
        {"ID_USB_DRIVER", "ftdi_sio"}};
    // The report names another node than the port's file, so the update cannot rely on the two
    // paths being equal.
    udev.Report("add", "/dev/ttyUSB0");
    // The entry moves from row 4 (order 2, 1, 3, 4, 5) to row 1 (order 2, 5, 1, 3, 4). The
    // selection has to follow the COM number, not the row.
    EXPECT_EQ(form->Ports().SelectedComNumber(), chosen);
    EXPECT_EQ(form->Ports().ComNumberOfRow(1), chosen);
    EXPECT_TRUE(form->Ports().IsAvailable(1));
    // The detail is the file's name, here port5, two spaces, then vendor and model. The serial
    // number appears only in the note beside the list.
    EXPECT_EQ(Controls(*form).PortList->itemData(1, PortDetailRole).toString(),
              QString("port%1  Future Technology Devices International, Ltd FT232 Serial (UART) "
                      "IC")
                  .arg(chosen));
    EXPECT_EQ(Controls(*form).PortNote->text(),
              PortFile(chosen) +
                  ": Future Technology Devices International, Ltd FT232 Serial (UART) IC, serial "
                  "A50285BI");

    // And goes out again: still selected, grey, with the reason beside it.
    QFile::remove(PortFile(chosen));
    udev.Report("remove", "/dev/ttyUSB0");
    EXPECT_EQ(form->Ports().SelectedComNumber(), chosen);
    EXPECT_FALSE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(chosen)));
    // COM2 is again the only available port and so keeps row 0, while COM5 drops back among the
    // missing ones.
    EXPECT_EQ(form->Ports().ComNumberOfRow(0), 2);
    EXPECT_EQ(Controls(*form).PortNote->text(),
              PortFile(chosen) + ": missing (No such file or directory)");
    EXPECT_GE(DarkestTextPixel(*form), 120);
}

// Each trigger on its own must bring the list up to date with a port file that appeared after
// start-up.
TEST_F(TPortList, ProbesAgainWhenTheListOpensOrTheWindowComesBack) {
    struct TRow {
        const char* name;
        std::function<void(TMainWindow&)> trigger;
    };
    const TRow rows[] = {
        {"list opened",
         [](TMainWindow& form) {
             // Closed again at once, as only the opening matters and an open popup would stay in
             // the way of the next pass.
             Controls(form).PortList->showPopup();
             Controls(form).PortList->hidePopup();
         }},
        {"window activated",
         [](TMainWindow& form) {
             // The event is sent straight to the form, so the test does not need a window manager
             // to activate it.
             QEvent activated(QEvent::WindowActivate);
             QApplication::sendEvent(&form, &activated);
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (int n = 1; n <= PortCount; ++n)
            QFile::remove(PortFile(n));
        MakeAvailable({2});
        WriteAttributes(SampleAttributes());
        auto form = MakeForm();
        // Shows that COM4 was missing at start-up, so its later availability comes from the second
        // probe.
        ASSERT_FALSE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(4)));

        // The cable goes in after start-up.
        MakeAvailable({4});
        row.trigger(*form);
        EXPECT_TRUE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(4)));
        EXPECT_TRUE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(2)));
        // The tooltip is renewed along with the state: the reason is gone and only the path
        // remains.
        EXPECT_EQ(Controls(*form)
                      .PortList->itemData(form->Ports().RowOfComNumber(4), Qt::ToolTipRole)
                      .toString(),
                  PortFile(4));
    }
}

TEST_F(TPortList, DeviceThatIsNoSerialLineIsRefusedWithItsReason) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    // /dev/null exists and can be opened but is not a terminal, so the port must be refused for
    // what it is, not for being absent. The setting is made before the window, which takes its
    // ports from it.
    Settings->SetValue("Ports/COM1", "/dev/null");
    auto form = MakeForm();
    EXPECT_FALSE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(1)));
    EXPECT_TRUE(form->Ports().IsAvailable(form->Ports().RowOfComNumber(2)));
    EXPECT_EQ(Controls(*form)
                  .PortList->itemData(form->Ports().RowOfComNumber(1), Qt::ToolTipRole)
                  .toString(),
              "/dev/null: not a serial port (not a terminal)");

    // COM1 is the selection at start-up, so the click acts on the refused device without any
    // choice being made.
    Controls(*form).Retrieve->click();

    ASSERT_EQ(Boxes.size(), 1u);
    // The message keeps the general sentence first and adds the tooltip's reason on a line of its
    // own.
    EXPECT_EQ(Boxes[0].text, "Selected COM port is in use or not available.\n"
                             "/dev/null: not a serial port (not a terminal)");
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    // The refusal comes before any traffic: the port is not open and nothing has been sent.
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_TRUE(Port.Sent.empty());
}

} // namespace
