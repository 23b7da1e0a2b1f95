#pragma once
#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <functional>

// How one entry of the port list is painted. `fill` false leaves the
// background the list prepared.
struct TPortItemColours {
    QColor text;
    QColor background;
    bool fill = false;
};
TPortItemColours PortItemColours(bool available, bool enabled, bool selected,
                                 const QPalette& palette);

// Per entry of the port list: the device's name and what the device database
// says it is, painted beside "COM n".
inline constexpr int PortDetailRole = Qt::UserRole + 1;

// The "COM:" list: every entry and the closed list's own text are painted
// after the availability of their port.
class TPortComboBox final : public QComboBox {
  public:
    explicit TPortComboBox(QWidget* parent);
    std::function<bool(int index)> IsAvailable;
    // Runs before the list opens, so it shows the ports as they are now.
    std::function<void()> BeforePopup;
    void showPopup() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class TPortItemDelegate final : public QStyledItemDelegate {
  public:
    explicit TPortItemDelegate(TPortComboBox* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the device's name and description begin in an entry.
    static int NameColumnWidth(const QFont& font);

  private:
    TPortComboBox* m_List;
};
