#pragma once
#include <QGroupBox>
#include <set>
#include <vector>

#include "window/PortPicker.h"

class QTreeWidget;
class TSettings;
class QTreeWidgetItem;

// The bench's choice of ports: every port the port picker offers, with its
// device and cable, each ticked or not. A port that cannot be used now cannot
// be ticked, but one ticked before keeps its tick: a probe while the bench's
// own processes hold the ports finds them all in use. The ticks are kept in
// the settings for the next bench.
class TBenchPortList final : public QGroupBox {
    Q_OBJECT
  public:
    TBenchPortList(TPortPicker& ports, TSettings& settings, QWidget* parent);

    // The ticked ports, in the list's order, as the last probe found them.
    std::vector<TPortEntry> ChosenPorts() const;
    void Lock(bool locked);

  signals:
    // A port was ticked or unticked, or the probe changed what is known of one.
    void ChoiceChanged();

  private:
    // Lists the ports as the port picker's last probe found them.
    void Refresh();
    bool IsChosen(const QTreeWidgetItem& item) const;
    std::set<int> ChosenComNumbers() const;
    void RememberChoice();

    TPortPicker& m_Ports;
    TSettings& m_Settings;
    // The ticks of the last bench, until the first probe has listed them.
    std::set<int> m_Remembered;
    QTreeWidget* m_List;
};
