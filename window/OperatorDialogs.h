#pragma once
#include <QMessageBox>
#include <QString>
#include <QUrl>

class QWidget;
class TPasswordDialog;

// Runs the window's password dialog and boxes. The modal Qt ones serve the
// operator; tests answer them in their place.
class TOperatorDialogs {
  public:
    virtual ~TOperatorDialogs() = default;
    // Returns when the dialog has ended; its result() says how.
    virtual void RunPasswordDialog(TPasswordDialog& dialog) = 0;
    virtual QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                                       const QString& caption,
                                                       QMessageBox::Icon icon,
                                                       QMessageBox::StandardButtons buttons) = 0;
    // Shows a file or a folder in the desktop's program for it; false when
    // no program would.
    virtual bool OpenUrl(const QUrl& url);
    // Where to save a file: a file dialog; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedPath, const QString& filter);
};

class TModalDialogs final : public TOperatorDialogs {
  public:
    void RunPasswordDialog(TPasswordDialog& dialog) override;
    QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                               const QString& caption, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) override;
};
