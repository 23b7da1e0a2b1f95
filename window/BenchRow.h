#pragma once
#include <QObject>
#include <QPointer>
#include <QLabel>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "multiradio/BenchRadio.h"
#include "window/PortPicker.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// One radio of the bench on one line: its port and cable, the radio's serial
// number and versions before and after, the step under way with the bar and
// the erase countdown, how it ended, and a Stop for this radio alone.
class TBenchRow final : public QObject {
    Q_OBJECT
  public:
    // The widgets are made in `parent` and live as long as the row.
    TBenchRow(const TPortEntry& port, QWidget* parent);
    ~TBenchRow() override;
    TBenchRow(const TBenchRow&) = delete;
    TBenchRow& operator=(const TBenchRow&) = delete;

    // The captions above the columns PlaceIn fills, in their order.
    static QStringList ColumnHeadings();
    // Puts the row's widgets in `row` of `grid`, one column each.
    void PlaceIn(QGridLayout& grid, int row);

    int ComNumber() const { return m_Port.ComNumber; }
    // Where the port is named, for the port's own commands.
    QWidget& PortCell() const { return *m_PortLabel; }
    // What a new probe found of the port.
    void ShowPort(const TPortEntry& port);
    // From now on the row shows `radio`, from a clean slate, and its Stop
    // stops that radio. The row does not own it.
    void Follow(TBenchRadio& radio);
    void Show(const TRadioEvent& event);
    // What the slot waits for between updates, in the step's place.
    void ShowSlotNote(const QString& note);

  private:
    // Room for the longest values at the current font.
    void FitToFont();
    // In the order of the columns.
    std::array<QWidget*, 8> Widgets() const;
    // Once `radio` has ended: how, in the operator's language.
    void ShowEnd(const TBenchRadio& radio);
    void Clear();
    void ShowVersions();
    void EnableStop();

    TPortEntry m_Port;
    QPointer<TBenchRadio> m_Radio;
    std::vector<TVersionLine> m_VersionsBefore;
    std::vector<TVersionLine> m_VersionsAfter;
    // The last step or box that said how the session ended.
    std::optional<TStepEvent> m_Conclusion;

    QLabel* m_PortLabel;
    QLabel* m_SerialNumber;
    QLabel* m_Versions;
    QLabel* m_Step;
    QProgressBar* m_Progress;
    QLabel* m_EraseCountdown;
    QLabel* m_Outcome;
    QPushButton* m_Stop;
};
