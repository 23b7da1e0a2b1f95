#pragma once
#include <QGroupBox>

class QFrame;
class QLabel;
class QPushButton;

// What the version panel shows for one block, label by label.
struct TVersionLabelTexts {
    QString FileFormatVersion;
    QString DspSoftwareVersion;
    QString ControllerVersion;
    QString HardwareRevision;
    QString RadioSerialNumber;
    QString BootLoadVersion;
    QString TpxVersion;
};

// "Target Radio Version Information": the versions read from the radio, the
// line saying where and when they were read, and Retrieve.
class TVersionPanel final : public QGroupBox {
    Q_OBJECT
  public:
    explicit TVersionPanel(QWidget* parent);

    // An empty reading hides its line.
    void ShowVersions(const TVersionLabelTexts& texts, const QString& reading);
    void ShowReading(const QString& reading);
    QString Reading() const;
    void EnableRetrieve(bool enabled);
    // Retrieve wide enough and room for the reading's lines at the current font.
    void FitToFont();

  signals:
    void RetrievePressed();

  private:
    QLabel* m_FileFormatVersion;
    QLabel* m_DspSoftwareVersion;
    QLabel* m_ControllerVersionHeading;
    QLabel* m_ControllerVersion;
    QLabel* m_HardwareRevision;
    QLabel* m_RadioSerialNumber;
    QLabel* m_BootLoadVersion;
    QLabel* m_TpxVersion;
    QLabel* m_Reading;
    QFrame* m_Rule;
    QPushButton* m_Retrieve;
};
