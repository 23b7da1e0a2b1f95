#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/PortDescription.h"
#include "session/UpdateSession.h"

class QGridLayout;
class QLabel;
class TPortComboBox;
class TPortDirectory;
class TSettings;
class TSlotHealthReader;
class TUdevPorts;

// One port as the last probe found it, for the parts that list ports.
struct TPortEntry {
    int ComNumber = 0;
    bool Available = false;
    // As the settings bind it; empty when they leave the port without one.
    QString Device;
    // What the device database says of the cable's adapter, else empty.
    QString Cable;
    // Where the adapter is plugged in: the slot's name, else its USB path;
    // empty where neither is known.
    QString Slot;
    // Why the port cannot be used now; empty while it can.
    QString Problem;
    // The history's warning of its slot, whose updates fail more than the
    // station's others; empty for none.
    QString SlotWarning;
};

// The "COM:" list, the note beside it and what the last probe found about
// every port. Present ports come first; the selection stays on its COM number
// wherever its entry goes.
class TPortPicker final : public QObject {
    Q_OBJECT
  public:
    // The widgets are made in `parent` until placed: the keyboard then
    // reaches them in the order the parts are made.
    TPortPicker(const TUpdateSession& session, TSettings& settings, const TPortDirectory& directory,
                QWidget* parent);
    ~TPortPicker() override;

    // Every COM number, each with its device as a tooltip, the one chosen
    // last selected.
    void ListPorts();
    // Puts the heading and the list in `row`, the note below the list.
    void PlaceIn(QGridLayout& grid, int row);

    // Probes every port and describes it from the device database.
    void Probe();
    // Probes again unless a transfer or readout holds a port.
    void ProbeWhileIdle();
    // Describes ports from `watch` and follows its hot-plug events from now
    // on. `watch` must outlive the picker.
    void UsePortWatch(TPortWatch& watch);
    // The system's udev, until a test hands in its own watch.
    void WatchSystemPorts();

    // Every port in the list's order, present ones first.
    std::vector<TPortEntry> Entries() const;
    TPortEntry Entry(int comNumber) const;

    // By entry of the list.
    bool IsAvailable(int row) const;
    int SelectedComNumber() const;
    int RowOfComNumber(int comNumber) const;
    int ComNumberOfRow(int row) const;
    void SetEnabled(bool enabled);

  signals:
    // Another port is selected, by the operator or by the list's new order.
    void SelectedPortChanged(int comNumber);
    // A probe found the ports as Entries() now tells.
    void Probed();

  private:
    enum TPortState : int32_t { psNotAvailable = 0, psAvailable = 2 };

    // Orders the entries and labels them from the last probe.
    void FillList();
    void ShowNote();
    void Chosen(int row);
    QString SlotWarningOf(const TPortDescription& port) const;

    const TUpdateSession& m_Session;
    TSettings& m_Settings;
    const TPortDirectory& m_Directory;
    QLabel* m_Heading;
    TPortComboBox* m_List;
    // The selected port's reason while it is unavailable, else what it is.
    QLabel* m_Note;
    std::unique_ptr<TUdevPorts> m_SystemPorts;
    TPortWatch* m_PortWatch = nullptr;
    std::unique_ptr<TSlotHealthReader> m_SlotHealth;
    // By COM number - 1, as the last probe found them.
    std::array<TPortState, PortCount> m_States{};
    std::array<TPortDescription, PortCount> m_Descriptions;
    std::array<TOperatorText, PortCount> m_Problems;
};
