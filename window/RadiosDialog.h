#pragma once
#include <QDialog>
#include <QString>

#include "window/HistoryReader.h"
#include "window/RadiosTableModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class THistorySourceBox;

// History → Radios: one row per radio this station or the depot knows: what
// its last successful update sent, its last reading, and whether an update
// since did not finish. The rows stream in from the reader's thread, so a
// fleet of a hundred thousand radios fills the table while the window works.
class TRadiosDialog : public QDialog {
    Q_OBJECT

  public:
    // `filePath`: this station's history; `depotUri`: [History] Database,
    // or empty when no depot is configured.
    TRadiosDialog(const QString& filePath, const QString& depotUri, QWidget* parent = nullptr);

    // Reads again with the source and filters as they stand, at once.
    void Reload();
    const TRadiosTableModel& Model() const { return *m_Model; }
    // Rows are still coming.
    bool Reading() const { return m_Reader->Busy(); }

  private:
    void TakeRows(const std::vector<TRadioRow>& rows, bool last);
    void ShowProblem(const TOperatorText& problem);
    QString CountText() const;

    THistoryReader* m_Reader = nullptr;
    TRadiosTableModel* m_Model = nullptr;
    THistorySourceBox* m_SourceBox = nullptr;
    QLineEdit* m_SerialFilterEdit = nullptr;
    QCheckBox* m_NeedsUpdateOnly = nullptr;
    QTimer* m_FilterPause = nullptr;
    QTableView* m_RadioTable = nullptr;
    QLabel* m_StatusIcon = nullptr;
    QLabel* m_StatusLabel = nullptr;
    // How many rows the columns were last fitted to.
    int m_FittedRows = 0;
};
