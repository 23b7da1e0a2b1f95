#pragma once
#include <QColor>
#include <QObject>
#include <QPalette>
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

// Where a row's radio stands, as the bench shows it at a glance.
enum TBenchRowState {
    bsIdle, // nothing run on it since the row was made
    bsUpdating,
    bsDone,
    bsFailed,
    bsStopped,
    // The radio must not be used as it is, or the operator must decide
    // before it is updated.
    bsNeedsAttention,
};

// How a run that ended with `outcome` stands. Once the radio began erasing
// its flash, any ending but success may leave it without working firmware:
// that needs attention whether it failed or was stopped.
TBenchRowState EndedState(TSessionOutcome outcome, bool flashTouched);

// The state's colour as text on `palette`'s window.
QColor BenchStateColour(TBenchRowState state, const QPalette& palette);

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

    // Columns whose texts are the longest.
    static constexpr int StepColumn = 4;
    static constexpr int OutcomeColumn = 7;
    // The captions above the columns PlaceIn fills, in their order.
    static QStringList ColumnHeadings();
    // Puts the row's widgets in `row` of `grid`, one column each.
    void PlaceIn(QGridLayout& grid, int row);

    int ComNumber() const { return m_Port.ComNumber; }
    // Where the port is named, for the port's own commands.
    QWidget& PortCell() const { return *m_PortLabel; }
    // What a new probe found of the port. A port that went away keeps what
    // was last known of it, greyed, with the reason.
    void ShowPort(const TPortEntry& port);
    // Whether the last probe found the port usable.
    bool PortUsable() const { return m_PortProblem.isEmpty(); }
    // From now on the row shows `radio`, and its Stop stops that radio. An
    // update starts from a clean slate; a readout fills the serial number
    // and versions and leaves the last update's ending in place. The row
    // does not own `radio`.
    void Follow(TBenchRadio& radio, bool update);
    void Show(const TRadioEvent& event);
    // What the slot waits for between updates, in the step's place.
    void ShowSlotNote(const QString& note);

    // Only to measure the room rows take: `text` as the outcome.
    void ShowSampleEnding(const QString& text);
    // Widens the step and outcome columns to their longest word, which
    // cannot wrap (a device's path): the rows scroll sideways rather than
    // cut it.
    void FitToTexts();

    TBenchRowState State() const { return m_State; }
    QString SerialNumber() const;
    // Another row's radio reports the same serial number: the row says so
    // until its radio is read or updated again.
    void MarkSameSerialNumber(bool marked);
    // The state's word, as the row and the summary show it.
    static QString StateWord(TBenchRowState state);

  signals:
    void StateChanged();

  private:
    // Room for the longest values at the current font.
    void FitToFont();
    // In the order of the columns.
    std::array<QWidget*, 9> Widgets() const;
    void ShowPortText();
    void SetState(TBenchRowState state);
    // The state's colour for the rows' current palette.
    void ShowStateColour();
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    std::optional<TStepEvent> m_LastStep;
    TBenchRowState m_State = bsIdle;
    // The radio began erasing its flash in the run the row follows.
    bool m_FlashTouched = false;
    bool m_Update = true;
    // A readout on a row that shows an update's ending.
    bool m_ReadoutKeepsEnding = false;
    bool m_SameSerialNumber = false;
    TBenchRowState m_StateBeforeMark = bsIdle;
    // Why the port cannot be used; empty while it can.
    QString m_PortProblem;
    QWidget* m_Parent;

    int m_StepWidth = 0;
    int m_OutcomeWidth = 0;
    QLabel* m_PortLabel;
    QWidget* m_StateBadge;
    QLabel* m_StateIcon;
    QLabel* m_StateWord;
    QLabel* m_SerialNumber;
    QLabel* m_Versions;
    QLabel* m_Step;
    QProgressBar* m_Progress;
    QLabel* m_EraseCountdown;
    QLabel* m_Outcome;
    QPushButton* m_Stop;
};
