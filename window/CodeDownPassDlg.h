#pragma once
#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the factory password before an update. Only collects the text; the
// caller decides what it means.
class TCodeDownPassDispDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TCodeDownPassDispDlg(QWidget* owner = nullptr);

    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* m_PasswordEdit;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel

    void FormActivate();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// The dialog of the current Start press.
extern TCodeDownPassDispDlg* CodeDownPassDispDlg;

// The typed text without leading and trailing characters of code 32 or below.
std::string ReadPassword(const TCodeDownPassDispDlg& dialog);
