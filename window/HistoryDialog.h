#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "history/HistoryStore.h"
#include "window/HistoryTableModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

// Help → Update History: the station's records, newest first and a page at a
// time, narrowed by a part of the serial number, and their export as CSV.
class THistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // Asks where the CSV goes, "" when the operator cancels; a file dialog in
    // the window, a fixed path in tests.
    using TChooseExportFile = std::function<QString(QWidget* parent, const QString& suggested)>;

    THistoryDialog(THistoryStore& store, TChooseExportFile chooseExportFile,
                   QWidget* parent = nullptr, int pageRows = HistoryPageRows);

    // Reads the store again with the filter as it stands, at once.
    void Reload();
    void SetSerialFilter(const QString& text);
    // False when nothing was written: cancelled, or the history or the file
    // failed (the dialog says which).
    bool ExportCsv();
    const THistoryTableModel& Model() const { return *m_Model; }

  private:
    THistoryFilter TypedFilter() const;
    void ShowReadProblem();

    THistoryStore& m_Store;
    TChooseExportFile m_ChooseExportFile;
    THistoryTableModel* m_Model = nullptr;
    QLineEdit* m_SerialFilterEdit = nullptr;
    // Typing reloads once the operator pauses, not at every key: each
    // reload is a query over the whole file.
    QTimer* m_FilterPause = nullptr;
    QTableView* m_RecordTable = nullptr;
    QPushButton* m_ExportButton = nullptr;
    QLabel* m_StatusLabel = nullptr;
};

// How long typing in the serial filter may pause before the table follows.
inline constexpr int HistoryFilterPauseMs = 250;
