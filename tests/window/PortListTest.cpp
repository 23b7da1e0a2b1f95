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
#include "tests/window/FormFixture.h"

namespace {

// Halfway from the test palette's text to its base.
const QColor Faded(126, 121, 117);
const QColor Base(250, 240, 230);

// Distinct colours, so each role can be told apart.
QPalette TestPalette() {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, QColor(1, 2, 3));
        palette.setColor(group, QPalette::Base, QColor(250, 240, 230));
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 0));
    }
    return palette;
}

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
        if (row.fill) {
            EXPECT_EQ(colours.background, row.background);
        }
    }
}

// Contrast of two colours as the accessibility guidelines reckon it: 1 for
// none, 21 for black on white.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A desktop's dark theme: light text on a near-black list.
QPalette DarkPalette() {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, QColor(220, 220, 220));
        palette.setColor(group, QPalette::Base, QColor(30, 30, 30));
        palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        palette.setColor(group, QPalette::HighlightedText, QColor(20, 20, 20));
    }
    return palette;
}

TEST(PortItemColours, ReadableAndToldApartInLightAndDarkPalettes) {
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
QImage PaintEntry(TBrantwickMainDispForm& form, int index, bool selected) {
    QImage image(60, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = TestPalette();
    option.font = form.m_ComportComboBox->font();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    QAbstractItemDelegate* delegate = form.m_ComportComboBox->itemDelegate();
    delegate->paint(&painter, option, form.m_ComportComboBox->model()->index(index, 0));
    painter.end();
    return image;
}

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

    const QImage unavailable = PaintEntry(*form, form->RowOfComNumber(1), true);
    EXPECT_EQ(unavailable.pixelColor(1, 1), Base);
    EXPECT_TRUE(HasPixel(unavailable, Faded));

    const QImage available = PaintEntry(*form, form->RowOfComNumber(3), true);
    EXPECT_EQ(available.pixelColor(1, 1), QColor(0, 0, 200));
    EXPECT_FALSE(HasPixel(available, Faded));

    form->EnterBusyState();
    EXPECT_TRUE(HasPixel(PaintEntry(*form, form->RowOfComNumber(3), false), Faded));
}

// Darkest pixel of the closed list's text, left of the arrow.
int DarkestTextPixel(TBrantwickMainDispForm& form) {
    const QImage image = form.m_ComportComboBox->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 4; x < image.width() / 2; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(TPortList, ClosedListShowsAnUnavailableSelectionInGrey) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    ASSERT_EQ(form->SelectedComNumber(), 1);
    EXPECT_GE(DarkestTextPixel(*form), 120);

    form->m_ComportComboBox->setCurrentIndex(form->RowOfComNumber(2));
    EXPECT_LT(DarkestTextPixel(*form), 80);

    form->EnterBusyState();
    EXPECT_GE(DarkestTextPixel(*form), 120);
}

TEST_F(TPortList, ProbesEveryPortAndNamesItsDevice) {
    MakeAvailable({3, 7});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    ASSERT_EQ(form->m_ComportComboBox->count(), PortCount);
    // The ports that are there come first, each part in COM order.
    EXPECT_EQ(form->ComNumberOfRow(0), 3);
    EXPECT_EQ(form->ComNumberOfRow(1), 7);
    EXPECT_EQ(form->ComNumberOfRow(2), 1);
    EXPECT_EQ(form->ComNumberOfRow(PortCount - 1), PortCount);
    for (int n = 1; n <= PortCount; ++n) {
        SCOPED_TRACE(n);
        const int row = form->RowOfComNumber(n);
        ASSERT_GE(row, 0);
        EXPECT_EQ(form->m_ComportComboBox->itemText(row), QString("COM %1").arg(n));
        const TPortState expected = (n == 3 || n == 7) ? psAvailable : psNotAvailable;
        EXPECT_EQ(form->m_PortDisplayState[n - 1], expected);
        EXPECT_EQ(form->IsPortAvailable(row), expected == psAvailable);
        // An unavailable port's tooltip says why.
        EXPECT_EQ(form->m_ComportComboBox->itemData(row, Qt::ToolTipRole).toString(),
                  expected == psAvailable ? PortFile(n)
                                          : PortFile(n) + ": missing (No such file or directory)");
    }
    // Start-up never moves the selection, even off an unavailable COM1.
    EXPECT_EQ(form->SelectedComNumber(), 1);
    EXPECT_FALSE(form->IsPortAvailable(-1));
    EXPECT_FALSE(form->IsPortAvailable(PortCount));
}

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
        for (int n = 1; n <= PortCount; ++n)
            QFile::remove(PortFile(n));
        MakeAvailable(row.available);
        WriteAttributes(SampleAttributes());
        auto form = MakeForm();
        // The operator steps down the closed list with the keyboard.
        TPortComboBox& list = *form->m_ComportComboBox;
        list.setCurrentIndex(form->RowOfComNumber(row.chosen) - 1);
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(form->SelectedComNumber(), row.chosen);
        // Beside the list: why the port cannot be used, or what it is.
        const QString note = form->m_PortNoteLabel->text();
        if (row.availableNote)
            EXPECT_EQ(note, PortFile(row.chosen) + ": pseudo-terminal");
        else
            EXPECT_EQ(note, PortFile(row.chosen) + ": missing (No such file or directory)");
        EXPECT_TRUE(form->m_PortNoteLabel->isVisibleTo(form.get()));
        EXPECT_EQ(list.accessibleDescription(), note);

        // Retrieve on it says why and leaves the choice where it is.
        Boxes.clear();
        form->m_RetrieveVersionInfoButton->click();
        EXPECT_EQ(form->SelectedComNumber(), row.chosen);
        if (!row.availableNote) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_TRUE(Boxes[0].text.endsWith(note)) << Boxes[0].text.toStdString();
            EXPECT_FALSE(Port.IsOpen());
        }

        // The next window starts on it, wherever its entry is.
        form.reset();
        auto next = MakeForm();
        EXPECT_EQ(next->SelectedComNumber(), row.chosen);
    }
}

// udev's monitor reports a cable plugged in and out: the list follows at
// once, with the adapter's names, and the selection stays where it was.
TEST_F(TPortList, HotPlugUpdatesTheListAndKeepsTheSelection) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    TFakePortWatch udev;
    form->UsePortWatch(udev);
    const int chosen = 5;
    form->m_ComportComboBox->setCurrentIndex(form->RowOfComNumber(chosen));
    ASSERT_FALSE(form->IsPortAvailable(form->RowOfComNumber(chosen)));
    ASSERT_EQ(form->ComNumberOfRow(0), 2);

    // The FTDI cable comes in as COM5's device.
    MakeAvailable({chosen});
    udev.Devices[PortFile(chosen).toStdString()] = {
        {"ID_BUS", "usb"},
        {"ID_VENDOR_FROM_DATABASE", "Future Technology Devices International, Ltd"},
        {"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"},
        {"ID_SERIAL_SHORT", "A50285BI"},
        {"ID_USB_DRIVER", "ftdi_sio"}};
    udev.Report("add", "/dev/ttyUSB0");
    EXPECT_EQ(form->SelectedComNumber(), chosen);
    EXPECT_EQ(form->ComNumberOfRow(1), chosen);
    EXPECT_TRUE(form->IsPortAvailable(1));
    EXPECT_EQ(form->m_ComportComboBox->itemData(1, PortDetailRole).toString(),
              QString("port%1  Future Technology Devices International, Ltd FT232 Serial (UART) "
                      "IC")
                  .arg(chosen));
    EXPECT_EQ(form->m_PortNoteLabel->text(),
              PortFile(chosen) +
                  ": Future Technology Devices International, Ltd FT232 Serial (UART) IC, serial "
                  "A50285BI");

    // And goes out again: still selected, grey, with the reason beside it.
    QFile::remove(PortFile(chosen));
    udev.Report("remove", "/dev/ttyUSB0");
    EXPECT_EQ(form->SelectedComNumber(), chosen);
    EXPECT_FALSE(form->IsPortAvailable(form->RowOfComNumber(chosen)));
    EXPECT_EQ(form->ComNumberOfRow(0), 2);
    EXPECT_EQ(form->m_PortNoteLabel->text(),
              PortFile(chosen) + ": missing (No such file or directory)");
    EXPECT_GE(DarkestTextPixel(*form), 120);
}

TEST_F(TPortList, ProbesAgainWhenTheListOpensOrTheWindowComesBack) {
    struct TRow {
        const char* name;
        std::function<void(TBrantwickMainDispForm&)> trigger;
    };
    const TRow rows[] = {
        {"list opened",
         [](TBrantwickMainDispForm& form) {
             form.m_ComportComboBox->showPopup();
             form.m_ComportComboBox->hidePopup();
         }},
        {"window activated",
         [](TBrantwickMainDispForm& form) {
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
        ASSERT_FALSE(form->IsPortAvailable(form->RowOfComNumber(4)));

        // The cable goes in after start-up.
        MakeAvailable({4});
        row.trigger(*form);
        EXPECT_TRUE(form->IsPortAvailable(form->RowOfComNumber(4)));
        EXPECT_TRUE(form->IsPortAvailable(form->RowOfComNumber(2)));
        EXPECT_EQ(
            form->m_ComportComboBox->itemData(form->RowOfComNumber(4), Qt::ToolTipRole).toString(),
            PortFile(4));
    }
}

TEST_F(TPortList, DeviceThatIsNoSerialLineIsRefusedWithItsReason) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    Settings->SetValue("Ports/COM1", "/dev/null");
    auto form = MakeForm();
    EXPECT_FALSE(form->IsPortAvailable(form->RowOfComNumber(1)));
    EXPECT_TRUE(form->IsPortAvailable(form->RowOfComNumber(2)));
    EXPECT_EQ(
        form->m_ComportComboBox->itemData(form->RowOfComNumber(1), Qt::ToolTipRole).toString(),
        "/dev/null: not a serial port (not a terminal)");

    form->m_RetrieveVersionInfoButton->click();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Selected COM port is in use or not available.\n"
                             "/dev/null: not a serial port (not a terminal)");
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_TRUE(Port.Sent.empty());
}

} // namespace
