#pragma once
#include <QMessageBox>
#include <QUrl>
#include <functional>
#include <vector>

#include "window/OperatorDialogs.h"
#include "window/PasswordDialog.h"

// The window's dialogs answered by a test instead of the operator. Unset, a
// box is acknowledged with OK and the password dialog is cancelled.
class TScriptedDialogs final : public TOperatorDialogs {
  public:
    using TBoxAnswerer = std::function<QMessageBox::StandardButton(
        const QString& text, const QString& caption, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons)>;
    TBoxAnswerer OnBox;
    std::function<void(TPasswordDialog& dialog)> OnPassword;
    // What the window asked the desktop to show; nothing is launched.
    std::vector<QUrl> OpenedUrls;
    // Whether the desktop had a program for what the window asked to show.
    bool DesktopOpens = true;

    void RunPasswordDialog(TPasswordDialog& dialog) override {
        if (OnPassword)
            OnPassword(dialog);
        else
            dialog.reject();
    }
    QMessageBox::StandardButton ShowMessageBox(QWidget* /*parent*/, const QString& text,
                                               const QString& caption, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) override {
        return OnBox ? OnBox(text, caption, icon, buttons) : QMessageBox::Ok;
    }
    bool OpenUrl(const QUrl& url) override {
        OpenedUrls.push_back(url);
        return DesktopOpens;
    }
};
