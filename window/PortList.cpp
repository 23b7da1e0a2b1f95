#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStylePainter>
#include <algorithm>
#include <numeric>

#include "qt/Settings.h"
#include "window/BrantwickMainForm.h"

namespace {

constexpr int TextIndent = 3;
// Between "COM 64" and the device's name and description.
constexpr int DetailGap = 12;

// Halfway from the text to its background: plainly unlike the normal text,
// still readable, whether the desktop's palette is light or dark. On black
// text over white it is the grey of 128.
QColor Faded(const QColor& text, const QColor& background) {
    const auto half = [](int a, int b) { return (a + b + 1) / 2; };
    return {half(text.red(), background.red()), half(text.green(), background.green()),
            half(text.blue(), background.blue())};
}

} // namespace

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
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the text turns grey; the frame and arrow stay as the style draws them.
    const bool available = isEnabled() && IsAvailable && IsAvailable(currentIndex());
    if (!available) {
        const QColor faded = Faded(palette().color(QPalette::Active, QPalette::ButtonText),
                                   palette().color(QPalette::Active, QPalette::Button));
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
                option.palette.setColor(group, role, faded);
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
    painter->fillRect(option.rect,
                      colours.fill ? colours.background : option.palette.color(QPalette::Base));
    painter->setPen(colours.text);
    painter->setFont(option.font);
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(TextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    const QString detail = index.data(PortDetailRole).toString();
    if (!detail.isEmpty())
        painter->drawText(option.rect.adjusted(TextIndent + NameColumnWidth(option.font), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter->restore();
}

int TPortItemDelegate::NameColumnWidth(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QString("COM %1").arg(HighestComNumber)) +
           DetailGap;
}

QSize TPortItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const QString detail = index.data(PortDetailRole).toString();
    const int width = detail.isEmpty()
                          ? metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())
                          : NameColumnWidth(option.font) + metrics.horizontalAdvance(detail);
    return {width + 2 * TextIndent, metrics.height() + 2};
}

void TBrantwickMainDispForm::UsePortWatch(TPortWatch& watch) {
    if (m_PortWatch)
        m_PortWatch->OnChange = nullptr;
    m_PortWatch = &watch;
    // A cable plugged in or out shows at once; nothing re-probes on a timer.
    m_PortWatch->OnChange = [this](const TPortChange&) { ProbePortsWhileIdle(); };
    ProbePorts();
}

void TBrantwickMainDispForm::ProbePorts() {
    for (int n = 1; n <= PortCount; ++n) {
        const TPortStatus status = m_Session.PortStatus(m_PortDirectory.ComPort(n));
        m_PortDisplayState[n - 1] = status.Available ? psAvailable : psNotAvailable;
        m_PortProblems[n - 1] = status.Problem;
        m_PortDescriptions[n - 1] =
            m_PortWatch ? DescribeDevice(*m_PortWatch, status.Device) : TPortDescription{};
    }
    FillPortList();
}

void TBrantwickMainDispForm::FillPortList() {
    std::array<int, PortCount> order{};
    std::iota(order.begin(), order.end(), 1);
    std::stable_partition(order.begin(), order.end(),
                          [this](int n) { return m_PortDescriptions[n - 1].Present; });
    const int selected = SelectedComNumber();
    bool reordered = m_ComportComboBox->count() != PortCount;
    for (int row = 0; row < PortCount && !reordered; ++row)
        reordered = ComNumberOfRow(row) != order[row];
    if (reordered) {
        // Neither a choice of the operator nor a change of it: the same COM
        // number stays selected wherever its entry goes.
        const QSignalBlocker quiet(m_ComportComboBox);
        m_ComportComboBox->clear();
        for (int n : order)
            m_ComportComboBox->addItem(QString("COM %1").arg(n), n);
        m_ComportComboBox->setCurrentIndex(std::max(0, RowOfComNumber(selected)));
    }
    {
        // Hover reads the tooltips afresh; the repaint below shows the rest.
        const QSignalBlocker quiet(m_ComportComboBox->model());
        for (int row = 0; row < PortCount; ++row) {
            const int n = ComNumberOfRow(row);
            const TPortDescription& port = m_PortDescriptions[n - 1];
            const bool available = m_PortDisplayState[n - 1] == psAvailable;
            const QString device = QString::fromStdString(port.Device);
            m_ComportComboBox->setItemData(
                row, available ? device : QString::fromStdString(m_PortProblems[n - 1]),
                Qt::ToolTipRole);
            QString detail = QFileInfo(device).fileName();
            if (const std::string summary = PortSummary(port); !summary.empty())
                detail += "  " + QString::fromStdString(summary);
            m_ComportComboBox->setItemData(row, detail, PortDetailRole);
        }
    }
    m_ComportComboBox->view()->setMinimumWidth(m_ComportComboBox->view()->sizeHintForColumn(0));
    m_ComportComboBox->view()->viewport()->update();
    m_ComportComboBox->update();
    ShowPortNote();
}

void TBrantwickMainDispForm::ShowPortNote() {
    const int n = SelectedComNumber();
    if (n < 1 || n > PortCount) {
        m_PortNoteLabel->clear();
        return;
    }
    const TPortDescription& port = m_PortDescriptions[n - 1];
    QString note;
    if (m_PortDisplayState[n - 1] != psAvailable) {
        note = QString::fromStdString(m_PortProblems[n - 1]);
    } else {
        note = QString::fromStdString(port.Device);
        if (const std::string summary = PortSummary(port); !summary.empty())
            note += ": " + QString::fromStdString(summary);
        if (!port.UsbSerial.empty())
            note += ", serial " + QString::fromStdString(port.UsbSerial);
    }
    m_PortNoteLabel->setText(note);
    // A screen reader says it with the list, as the eye reads it beside it.
    m_ComportComboBox->setAccessibleDescription(note);
    m_PortNoteLabel->setToolTip(QString::fromStdString(port.ById));
}

bool TBrantwickMainDispForm::IsPortAvailable(int index) const {
    const int n = ComNumberOfRow(index);
    return n >= 1 && n <= PortCount && m_PortDisplayState[n - 1] == psAvailable;
}

int TBrantwickMainDispForm::ComNumberOfRow(int row) const {
    if (row < 0 || row >= m_ComportComboBox->count())
        return 0;
    return m_ComportComboBox->itemData(row).toInt();
}

int TBrantwickMainDispForm::RowOfComNumber(int comNumber) const {
    return m_ComportComboBox->findData(comNumber);
}

void TBrantwickMainDispForm::PortChosen(int index) {
    // The choice stays, available or not: the note beside the list says why
    // it cannot be used now, and Start or Retrieve refuse it with the reason.
    if (const int n = ComNumberOfRow(index); n >= 1)
        RememberChosenComNumber(m_Settings, n);
}

int TBrantwickMainDispForm::SelectedComNumber() const {
    return ComNumberOfRow(m_ComportComboBox->currentIndex());
}

void TPortComboBox::showPopup() {
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}

void TBrantwickMainDispForm::ProbePortsWhileIdle() {
    if (m_Session.State() == ssIdle)
        ProbePorts();
}

bool TBrantwickMainDispForm::event(QEvent* event) {
    // A cable plugged in while the window was in the background shows up
    // when the operator comes back to it.
    if (event->type() == QEvent::WindowActivate)
        ProbePortsWhileIdle();
    // A text or the font changed what the controls need.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        LayOut();
    return QWidget::event(event);
}
