/*
 * Puts the operator's questions on screen with stock Qt dialogs; the base class opens URLs and
 * asks for save paths itself, so another implementation must supply only the password dialog and
 * the message box.
 */
#include "window/OperatorDialogs.h"

#include "window/PasswordDialog.h"

#include <QDesktopServices>
#include <QFileDialog>

bool TOperatorDialogs::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString TOperatorDialogs::SaveFileName(QWidget* parent, const QString& caption,
                                       const QString& suggestedPath, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

void TModalDialogs::RunPasswordDialog(TPasswordDialog& dialog) {
    dialog.exec();
}

QMessageBox::StandardButton TModalDialogs::ShowMessageBox(QWidget* parent, const QString& text,
                                                          const QString& caption,
                                                          QMessageBox::Icon icon,
                                                          QMessageBox::StandardButtons buttons) {
    // Only standard buttons are passed in, so the int that exec() returns is one of their values
    // and the cast holds.
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
