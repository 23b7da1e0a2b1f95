#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "history/HistoryStore.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Help → Update History: the station's records, newest first, narrowed by a
// part of the serial number, and their export as CSV.
class THistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // Asks where the CSV goes, "" when the operator cancels; a file dialog in
    // the window, a fixed path in tests.
    using TChooseExportFile = std::function<QString(QWidget* parent, const QString& suggested)>;

    THistoryDialog(THistoryStore& store, TChooseExportFile chooseExportFile,
                   QWidget* parent = nullptr);

    // Reads the store again with the filter as it stands.
    void Reload();
    void SetSerialFilter(const QString& text);
    // False when nothing was written: cancelled, or the file failed (the
    // dialog says which).
    bool ExportCsv();
    const std::vector<THistoryRecord>& Records() const { return m_Records; }

  private:
    void Fill();

    THistoryStore& m_Store;
    TChooseExportFile m_ChooseExportFile;
    std::vector<THistoryRecord> m_Records;
    QLineEdit* m_SerialFilterEdit = nullptr;
    QTableWidget* m_RecordTable = nullptr;
    QPushButton* m_ExportButton = nullptr;
    QLabel* m_StatusLabel = nullptr;
};

// The window shows no more than this many; the export has them all.
inline constexpr int HistoryDialogRows = 5000;
