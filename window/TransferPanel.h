#pragma once
#include <QGroupBox>
#include <cstdint>
#include <functional>

#include "platform/TransferObserver.h"
#include "session/ProgressRate.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TPortPicker;
class TProgressPacer;
class TTargetPanel;

// "Transfer": the port picker and the image choice placed by their parts, the
// status line, the progress bar with its label, and Start, which reads Stop
// while an update runs. The bar shows the images' progress with the time
// left, and the erase pause as a stage of its own, counting down.
class TTransferPanel final : public QGroupBox {
    Q_OBJECT
  public:
    TTransferPanel(TPortPicker& ports, TTargetPanel& target, QWidget* parent);

    void ShowStatus(const QString& text);
    // The session's step: the erase pause takes the bar.
    void FollowStep(const TStepEvent& event);
    void SetProgressRange(int32_t minimum, int32_t maximum);
    // Moves the bar at the next turn of the event loop, by a thousandth of
    // its range or more; the range's ends at once.
    void SetProgressPosition(int32_t position);
    // The images being sent, before the percentage.
    void SetProgressLabel(const QString& label);
    // Start reads Stop while running; back at rest the bar shows what was
    // held back, and the next update names its own images.
    void ShowRunning(bool running);
    void EnableStart(bool enabled);
    // Two status lines kept free and Start wide enough, at the current font.
    void FitToFont();
    // Milliseconds on a steady clock, for the time left; tests set their own.
    void UseClock(std::function<int64_t()> nowMs);

  signals:
    void StartOrStopPressed();

  private:
    void ShowTimeLeft();

    QLabel* m_StatusHeading;
    QLabel* m_Status;
    QProgressBar* m_Progress;
    TProgressPacer* m_Pacer;
    QPushButton* m_Start;
    std::function<int64_t()> m_NowMs;
    TProgressRate m_Rate;
    QString m_Label;            // what the bar counts, empty without a label
    int64_t m_LeftShown = -1;   // the seconds left in the bar's text, -1 none
    int32_t m_EraseSeconds = 0; // the erase pause's length while it runs, else 0
};
