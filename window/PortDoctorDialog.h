#pragma once
#include <QDialog>
#include <functional>
#include <optional>

#include "platform/PortChoice.h"
#include "platform/PortDoctor.h"

class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TPortDirectory;

// What the host does to one port, each finding with its verdict and the fix
// to copy. The checks run on a thread of their own: they read /proc, /sys and
// the device itself, and a read that blocks must not hold up the window.
class TPortDoctorDialog final : public QDialog {
    Q_OBJECT
  public:
    using TExamine = std::function<TDoctorReport()>;
    // `examine` runs off this thread and must not touch the window; it may
    // still run after the dialog is gone.
    TPortDoctorDialog(const TPortChoice& port, TExamine examine, QWidget* parent = nullptr);
    ~TPortDoctorDialog() override;

    // While the checks of the last Check Again have not come back.
    bool Checking() const { return m_Checking; }
    // The last report shown; nullopt while the first checks run.
    const std::optional<TDoctorReport>& Report() const { return m_Report; }

  signals:
    void Examined();

  private:
    void CheckAgain();
    void ShowReport(const TDoctorReport& report);
    void ClearFindings();
    void AddFinding(const QString& verdict, const QString& fix, bool problem);

    TPortChoice m_Port;
    TExamine m_Examine;
    bool m_Checking = false;
    // Answers of earlier checks that come back late are dropped.
    int m_Round = 0;
    std::optional<TDoctorReport> m_Report;
    QLabel* m_About = nullptr;
    QWidget* m_Findings = nullptr;
    QVBoxLayout* m_FindingRows = nullptr;
    QPushButton* m_CheckAgain = nullptr;
};

// A "Check Port..." action made in `owner`: opens the checks of the port
// `port` names when triggered. `directory` examines it, and must outlive any
// check still running.
QAction* MakePortCheckAction(QWidget& owner, const TPortDirectory& directory,
                             std::function<TPortChoice()> port);

// The same action in `widget`'s context menu.
void OfferPortCheck(QWidget& widget, const TPortDirectory& directory,
                    std::function<TPortChoice()> port);
