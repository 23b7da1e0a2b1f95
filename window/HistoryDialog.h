#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "history/HistoryStore.h"
#include "window/HistoryReader.h"
#include "window/HistoryTableModel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;
class THistorySourceBox;

// History → Update History: the records of this station or of the depot,
// newest first and a page at a time, narrowed by serial number, outcome, kind
// and date, and their export as CSV. Every read runs on the reader's thread:
// a depot that does not answer leaves the window as it was, saying so.
class THistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // Asks where the CSV goes, "" when the operator cancels; a file dialog in
    // the window, a fixed path in tests.
    using TChooseExportFile = std::function<QString(QWidget* parent, const QString& suggested)>;

    // `store`: this station's history; `depotUri`: [History] Database, or
    // empty when no depot is configured.
    THistoryDialog(THistoryStore& store, const QString& depotUri,
                   TChooseExportFile chooseExportFile, QWidget* parent = nullptr,
                   int pageRows = HistoryPageRows);

    // Reads again with the source and filters as they stand, at once.
    void Reload();
    void SetSerialFilter(const QString& text);
    // Asks where the CSV goes and writes it from the reader's thread; false
    // when the operator cancelled or an export still runs. ExportFinished
    // says how it went.
    bool ExportCsv();
    const THistoryTableModel& Model() const { return *m_Model; }
    // A read asked for has not been answered yet.
    bool Reading() const { return m_Reader->Busy(); }
    bool Exporting() const { return m_Exporting; }

  signals:
    // `written`: every record of the filter is in the file.
    void ExportFinished(bool written);

  private:
    void BuildFilterRows(QVBoxLayout& layout);
    THistoryFilter TypedFilter() const;
    void ShowCount(qint64 count);
    void ShowProblem(const TOperatorText& problem);
    void ShowStatus(const QString& text, bool problem);
    void ShowExported(const THistoryExport& result);

    THistoryStore& m_Store;
    const QString m_DepotUri;
    TChooseExportFile m_ChooseExportFile;
    THistoryReader* m_Reader = nullptr;
    // Its own thread: an export over a long history leaves the view live.
    THistoryReader* m_Exporter = nullptr;
    THistoryTableModel* m_Model = nullptr;
    THistorySourceBox* m_SourceBox = nullptr;
    QLineEdit* m_SerialFilterEdit = nullptr;
    QComboBox* m_OutcomeFilter = nullptr;
    QComboBox* m_KindFilter = nullptr;
    QCheckBox* m_SinceFilterOn = nullptr;
    QDateEdit* m_SinceFilter = nullptr;
    // Typing reloads once the operator pauses, not at every key: each
    // reload is a query over the whole history.
    QTimer* m_FilterPause = nullptr;
    QTableView* m_RecordTable = nullptr;
    QPushButton* m_ExportButton = nullptr;
    QLabel* m_StatusIcon = nullptr;
    QLabel* m_StatusLabel = nullptr;
    bool m_Exporting = false;
};

// How long typing in the serial filter may pause before the table follows.
inline constexpr int HistoryFilterPauseMs = 250;
