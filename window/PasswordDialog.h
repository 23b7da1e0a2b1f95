#pragma once
#include <QDialog>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TOperatorDialogs;

// Asks for the factory password before an update. Only collects the text; the
// caller decides what it means.
class TPasswordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TPasswordDialog(QWidget* owner = nullptr);

    // The typed text without leading and trailing characters of code 32 or
    // below. Its own copy of the text is wiped; what Qt itself held (the
    // field's freed buffers, the QString handed out) is not within reach.
    std::string ReadPassword() const;
    // Empties the field and its undo history.
    void ClearPassword();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FocusPasswordField();

    QFrame* m_PasswordPanel;
    QLabel* m_PromptLabel;
    QLineEdit* m_PasswordField;
    QPushButton* m_OkButton;
    QPushButton* m_CancelButton;
};

// Runs `dialog` through `dialogs`. Only OK or Enter confirms: Cancel, Escape
// and the close button withdraw whatever was typed, and nothing is returned.
std::optional<std::string> ConfirmedPassword(TPasswordDialog& dialog, TOperatorDialogs& dialogs);
