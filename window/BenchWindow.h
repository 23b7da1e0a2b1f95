#pragma once
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "images/ImageAttributes.h"
#include "multiradio/RadioBench.h"
#include "qt/PortMap.h"

#include "window/BenchRow.h"
#include "window/WindowMenus.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class TAutoStartBench;
class TBenchPortList;
class TOperatorDialogs;
class TPasswordDialog;
class TPortPicker;
class TSettings;
class TTargetPanel;

// "5 done, 1 failed, 1 stopped": the rows' states that occur, in a fixed
// order, for the line above the rows.
QString BenchSummary(const std::vector<TBenchRowState>& states);

// Several radios at once, each updated or read by a process of its own: the
// ports ticked, one row per port, Start with one password for all of them,
// Stop All, and Read Versions. Nothing here waits for a radio; a radio that
// hangs holds up only its own row.
class TBenchWindow final : public QWidget {
    Q_OBJECT
  public:
    // `attributes` nullptr: the set's record could not be read. `menus`: what
    // the main window's menus do, shown here too.
    TBenchWindow(TPortPicker& ports, TSettings& settings, const TImageAttributes* attributes,
                 const QString& firmwareName, TOperatorDialogs& dialogs,
                 const TMenuCommands& menus);
    ~TBenchWindow() override;

    bool Running() const;
    // Radios are being updated, past the reading that comes first.
    bool Updating() const { return Running() && m_Command == QLatin1String("update"); }
    // The radios of the last Start or Read Versions; nullptr before the first.
    const TRadioBench* Radios() const { return m_Radios.get(); }
    // Stopped radios are still ending, and the window closes once they have.
    bool Closing() const { return m_CloseWhenEnded; }
    // SIGTERM and the like: as Yes to the close query, without asking.
    void EndOnTerminationSignal();
    // The password dialog while it is open, else nullptr.
    TPasswordDialog* OpenPasswordDialog() const { return m_PasswordDialog; }

  signals:
    // The window has closed; every radio it started has ended.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void BuildControls(const TMenuCommands& menus);
    void ConnectAutoStart();
    // One row per ticked port, rows of ports still ticked kept as they are.
    void ShowChosenPorts();
    void LayOutRows();
    // Sizes the window for a few rows, as far as the screen allows.
    void FitToRows();
    void ShowSummary();
    // The bench follows its settings file as it changes on disk.
    void FollowSettings();
    void ShowSettingsProblem();
    void ShowRunning(bool running);
    void RadiosEnded();

    // --- commands ---
    void StartUpdates();
    void ReadVersions();
    void StartRadios(const QString& command, bool boot, const std::optional<std::string>& password,
                     const std::vector<TBenchRow*>& rows);
    std::vector<TBenchRow*> UsableRows() const;
    // Once every radio was read: the rows to update, asking first where two
    // radios report one serial number.
    void UpdateCheckedRadios();
    // Marks the rows among `rows` whose radios report one serial number, and
    // says which in `told`, a line each.
    std::set<TBenchRow*> MarkSameSerialNumbers(const std::vector<TBenchRow*>& rows,
                                               QStringList& told);
    void ForgetPendingUpdate();
    void StopAll();

    TSettings& m_Settings;
    TSettingsPortDirectory m_PortDirectory;
    TOperatorDialogs& m_Dialogs;
    TPortPicker& m_Ports;
    TBenchPortList* m_PortList = nullptr;
    TTargetPanel* m_Target = nullptr;
    QPushButton* m_Start = nullptr;
    QPushButton* m_StopAll = nullptr;
    QPushButton* m_ReadVersions = nullptr;
    QScrollArea* m_Scroll = nullptr;
    QWidget* m_RowsArea = nullptr;
    QLabel* m_NoRows = nullptr;
    QLabel* m_Summary = nullptr;
    QLabel* m_SettingsProblem = nullptr;
    std::vector<QLabel*> m_Headings;
    std::vector<std::unique_ptr<TBenchRow>> m_Rows;
    // Replaced only once all of its radios have ended: its destructor would
    // wait for a running one.
    std::unique_ptr<TRadioBench> m_Radios;
    // Off unless the settings turn it on.
    TAutoStartBench* m_AutoStart = nullptr;
    QString m_Command;
    // The rows of m_Radios, in its order.
    std::vector<TBenchRow*> m_CheckedRows;
    // Between Start and the update, while the radios are read.
    std::optional<std::string> m_PendingPassword;
    bool m_PendingBoot = false;
    bool m_CloseWhenEnded = false;
    TPasswordDialog* m_PasswordDialog = nullptr;
};
