/*
 * Draws a port list in which entries that cannot be used look grey, both in the closed box and in
 * the opened list. The closed box is painted by paintEvent, the rows by the delegate, which takes
 * its colours from PortItemColours. Both ask the IsAvailable callback at every paint, so a change
 * in availability shows only after a repaint, and without a callback everything is grey.
 * BeforePopup gives the owner a chance to refresh the list before it opens.
 */
#include "window/PortComboBox.h"

#include <QPainter>
#include <QStylePainter>

#include "qt/PortMap.h"

namespace {

constexpr int TextIndent = 3;
// Between "COM 64" and the device's name and description.
constexpr int DetailGap = 12;

// Halfway from the text to its background: plainly unlike the normal text,
// still readable, whether the desktop's palette is light or dark. On black
// text over white it is the grey of 128.
QColor Faded(const QColor& text, const QColor& background) {
    // Adding 1 rounds the half up: 0 and 255 give 128, not 127, in either order.
    const auto half = [](int a, int b) { return (a + b + 1) / 2; };
    return {half(text.red(), background.red()), half(text.green(), background.green()),
            half(text.blue(), background.blue())};
}

} // namespace

// An available row in an enabled list gets the normal or highlight colours; any other row gets the
// faded text. The fade is mixed from the active colours even when the list is disabled, so the
// grey is the same in both cases. Where fill is false, the painter uses its own base colour and
// ignores background.
TPortItemColours PortItemColours(bool available, bool enabled, bool selected,
                                 const QPalette& palette) {
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    TPortItemColours colours{palette.color(group, QPalette::Text),
                             palette.color(group, QPalette::Base), false};
    if (available && enabled) {
        if (selected) {
            colours.text = palette.color(QPalette::Active, QPalette::HighlightedText);
            colours.background = palette.color(QPalette::Active, QPalette::Highlight);
            colours.fill = true;
        }
        return colours;
    }
    // An unavailable entry never shows the highlight.
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    colours.text = Faded(palette.color(QPalette::Active, QPalette::Text), base);
    if (selected) {
        colours.background = base;
        colours.fill = true;
    }
    return colours;
}

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TPortItemDelegate(this));
}

void TPortComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Drawn before the palette is changed below, or the grey could reach the frame and arrow.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the text turns grey; the frame and arrow stay as the style draws them.
    const bool available = isEnabled() && IsAvailable && IsAvailable(currentIndex());
    // Nothing selected means index -1, which the callback must accept.
    if (!available) {
        const QColor faded = Faded(palette().color(QPalette::Active, QPalette::ButtonText),
                                   palette().color(QPalette::Active, QPalette::Button));
        // Styles differ in the group and role they read for the label, so each combination is set.
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
                option.palette.setColor(group, role, faded);
        // Some styles draw the label with the painter's pen and not from the palette.
        painter.setPen(faded);
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

TPortItemDelegate::TPortItemDelegate(TPortComboBox* list)
    : QStyledItemDelegate(list), m_List(list) {}

void TPortItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const bool available = m_List->IsAvailable && m_List->IsAvailable(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    const TPortItemColours colours =
        PortItemColours(available, m_List->isEnabled(), selected, option.palette);
    painter->save();
    // The whole row is painted here without the base class, so the style adds no highlight of its
    // own.
    painter->fillRect(option.rect,
                      colours.fill ? colours.background : option.palette.color(QPalette::Base));
    painter->setPen(colours.text);
    painter->setFont(option.font);
    // Keeps a long description from running outside its row; restore() lifts the clip again for
    // the next one.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(TextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    // The detail starts at a fixed column, whatever the length of the name before it, so details
    // line up from row to row.
    const QString detail = index.data(PortDetailRole).toString();
    if (!detail.isEmpty())
        painter->drawText(option.rect.adjusted(TextIndent + NameColumnWidth(option.font), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter->restore();
}

// Measured on the highest port number, not on the row's own name. If that text is 45 pixels wide,
// the column is 57 and the detail starts at 3 + 57 = 60.
int TPortItemDelegate::NameColumnWidth(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QString("COM %1").arg(HighestComNumber)) +
           DetailGap;
}

QSize TPortItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const QString detail = index.data(PortDetailRole).toString();
    // Has to match the positions used in paint, or text is cut off. With a name column of 57 and a
    // detail of 100 the width is 57 + 100 + 2 * 3 = 163.
    const int width = detail.isEmpty()
                          ? metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())
                          : NameColumnWidth(option.font) + metrics.horizontalAdvance(detail);
    return {width + 2 * TextIndent, metrics.height() + 2};
}

void TPortComboBox::showPopup() {
    // Runs before the base class measures and opens the list, so entries changed by the hook are
    // already in it. An empty list does not open, but the hook runs first and may fill it.
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}
