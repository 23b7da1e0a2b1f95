#pragma once
#include <QGroupBox>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class TPortPicker;
class TTargetPanel;

// "Transfer": the port picker and the image choice placed by their parts, the
// status line, the progress bar with its label, and Start, which reads Stop
// while an update runs.
class TTransferPanel final : public QGroupBox {
    Q_OBJECT
  public:
    TTransferPanel(TPortPicker& ports, TTargetPanel& target, QWidget* parent);

    void ShowStatus(const QString& text);
    void SetProgressRange(int32_t minimum, int32_t maximum);
    void SetProgressPosition(int32_t position);
    // The images being sent, before the percentage.
    void SetProgressLabel(const QString& label);
    // Start reads Stop while running; back at rest the next update names
    // its own images.
    void ShowRunning(bool running);
    void EnableStart(bool enabled);
    // Two status lines kept free and Start wide enough, at the current font.
    void FitToFont();

  signals:
    void StartOrStopPressed();

  private:
    QLabel* m_StatusHeading;
    QLabel* m_Status;
    QProgressBar* m_Progress;
    QPushButton* m_Start;
};
