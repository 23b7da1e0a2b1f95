#include "window/OperatorDialogs.h"

#include "window/CodeDownPassDlg.h"

#include <QDesktopServices>

void TOperatorDialogs::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void TModalDialogs::RunPasswordDialog(TCodeDownPassDispDlg& dialog) {
    dialog.exec();
}

QMessageBox::StandardButton TModalDialogs::ShowMessageBox(QWidget* parent, const QString& text,
                                                          const QString& caption,
                                                          QMessageBox::Icon icon,
                                                          QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
