#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "tests/window/FormFixture.h"

namespace {

const QColor Grey(128, 128, 128);
const QColor White(255, 255, 255);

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

TEST(PortItemColours, GreyForUnavailableAndNeverHighlighted) {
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
        {"unavailable", false, true, false, Grey, false, base},
        {"unavailable, selected", false, true, true, Grey, true, White},
        {"available in a disabled list", true, false, false, Grey, false, base},
        {"available and selected in a disabled list", true, false, true, Grey, true, White},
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

TEST_F(TPortList, DrawsUnavailableEntriesGreyOnWhite) {
    MakeAvailable({3});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();

    const QImage unavailable = PaintEntry(*form, 0, true);
    EXPECT_EQ(unavailable.pixelColor(1, 1), White);
    EXPECT_TRUE(HasPixel(unavailable, Grey));

    const QImage available = PaintEntry(*form, 2, true);
    EXPECT_EQ(available.pixelColor(1, 1), QColor(0, 0, 200));
    EXPECT_FALSE(HasPixel(available, Grey));

    form->EnterBusyState();
    EXPECT_TRUE(HasPixel(PaintEntry(*form, 2, false), Grey));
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
    ASSERT_EQ(form->m_ComportComboBox->currentIndex(), 0);
    EXPECT_GE(DarkestTextPixel(*form), 120);

    form->m_ComportComboBox->setCurrentIndex(1);
    EXPECT_LT(DarkestTextPixel(*form), 80);

    form->EnterBusyState();
    EXPECT_GE(DarkestTextPixel(*form), 120);
}

TEST_F(TPortList, ProbesEveryPortAndNamesItsDevice) {
    MakeAvailable({3, 7});
    WriteAttributes(SampleAttributes());
    auto form = MakeForm();
    for (int i = 0; i < PortCount; ++i) {
        SCOPED_TRACE(i);
        const TPortState expected = (i == 2 || i == 6) ? psAvailable : psNotAvailable;
        EXPECT_EQ(form->m_PortDisplayState[i], expected);
        EXPECT_EQ(form->IsPortAvailable(i), expected == psAvailable);
        // An unavailable port's tooltip says why.
        EXPECT_EQ(form->m_ComportComboBox->itemData(i, Qt::ToolTipRole).toString(),
                  expected == psAvailable
                      ? PortFile(i + 1)
                      : PortFile(i + 1) + ": missing (No such file or directory)");
    }
    // Start-up never moves the selection, even off an unavailable COM1.
    EXPECT_EQ(form->m_ComportComboBox->currentIndex(), 0);
    EXPECT_FALSE(form->IsPortAvailable(-1));
    EXPECT_FALSE(form->IsPortAvailable(PortCount));
}

TEST_F(TPortList, OperatorChoiceOfAnUnavailablePortMovesToTheLowestAvailable) {
    struct TRow {
        const char* name;
        std::set<int> available;
        int chosen; // entry index
        int selected;
    };
    const TRow rows[] = {
        {"unavailable chosen, COM3 and COM7 free", {3, 7}, 5, 2},
        {"unavailable above the free ones", {3, 7}, 9, 2},
        {"available chosen", {3, 7}, 6, 6},
        {"nothing free: the choice stays", {}, 5, 5},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (int n = 1; n <= PortCount; ++n)
            QFile::remove(PortFile(n));
        MakeAvailable(row.available);
        WriteAttributes(SampleAttributes());
        auto form = MakeForm();
        // The operator steps down the closed list with the keyboard.
        form->m_ComportComboBox->setCurrentIndex(row.chosen - 1);
        EXPECT_EQ(form->m_ComportComboBox->currentIndex(), row.chosen - 1);
        QTest::keyClick(form->m_ComportComboBox, Qt::Key_Down);
        EXPECT_EQ(form->m_ComportComboBox->currentIndex(), row.selected);
    }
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
        ASSERT_FALSE(form->IsPortAvailable(3));

        // The cable goes in after start-up.
        MakeAvailable({4});
        row.trigger(*form);
        EXPECT_TRUE(form->IsPortAvailable(3));
        EXPECT_TRUE(form->IsPortAvailable(1));
        EXPECT_EQ(form->m_ComportComboBox->itemData(3, Qt::ToolTipRole).toString(), PortFile(4));
    }
}

TEST_F(TPortList, DeviceThatIsNoSerialLineIsRefusedWithItsReason) {
    MakeAvailable({2});
    WriteAttributes(SampleAttributes());
    Settings->SetValue("Ports/COM1", "/dev/null");
    auto form = MakeForm();
    EXPECT_FALSE(form->IsPortAvailable(0));
    EXPECT_TRUE(form->IsPortAvailable(1));
    EXPECT_EQ(form->m_ComportComboBox->itemData(0, Qt::ToolTipRole).toString(),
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
