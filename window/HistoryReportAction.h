#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "history/HistorySource.h"

class QWidget;

// "Customer report..." in the history view: the latest update of the radio
// of the record the operator selected, as the one-page report for its owner,
// saved where the operator chooses; a message then says where it went, or
// why nothing was written. The view only says which serial number is
// selected.
class THistoryReportAction final : public QObject {
    Q_OBJECT

  public:
    // Where the report goes, "" when the operator cancels.
    using TChooseFile = std::function<QString(QWidget* parent, const QString& suggested)>;
    // How the outcome is told: a message box in the window.
    using TTell = std::function<void(QWidget* parent, const QString& text, bool problem)>;

    // Where the view reads now: a source made for the report, or null with
    // why not.
    using TOpenSource = std::function<std::unique_ptr<THistorySource>(TOperatorText& problem)>;

    // `selectedSerial`: the serial number of the selected record, "" when
    // none is selected. A save dialog and message boxes unless set below.
    THistoryReportAction(TOpenSource openSource, std::function<QString()> selectedSerial,
                         QWidget* parent);

    void SetChooseFile(TChooseFile chooseFile) { m_ChooseFile = std::move(chooseFile); }
    void SetTell(TTell tell) { m_Tell = std::move(tell); }

    // False when no report was written: nothing selected, no update of the
    // radio recorded, cancelled, or the file failed.
    bool Run();

  private:
    QWidget* ParentWidget() const;

    TOpenSource m_OpenSource;
    std::function<QString()> m_SelectedSerial;
    TChooseFile m_ChooseFile;
    TTell m_Tell;
};
