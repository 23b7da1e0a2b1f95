#pragma once
// What the benchmarks that drive the real window share: COM 1 bound to the
// virtual radio through a private settings file, and the window's boxes
// recorded instead of shown.
#include <QMessageBox>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "qt/Settings.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/ScriptedDialogs.h"
#include "window/MainWindow.h"

inline std::unique_ptr<TSettings> SettingsWithRadioOnCom1(TTempDir& dir,
                                                          const TRadioProcess& radio) {
    auto settings = std::make_unique<TSettings>(QString::fromStdString(dir.File("brantwick.ini")));
    settings->SetValue("Ports/COM1", QString::fromStdString(radio.Device));
    return settings;
}

// Every box the window would show, as "caption: text", while this lives.
class TBoxRecorder {
  public:
    TBoxRecorder() {
        Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon,
                               QMessageBox::StandardButtons) {
            Boxes.push_back(caption.toStdString() + ": " + text.toStdString());
            return QMessageBox::Ok;
        };
    }
    TBoxRecorder(const TBoxRecorder&) = delete;
    TBoxRecorder& operator=(const TBoxRecorder&) = delete;

    std::vector<std::string> Boxes;
    // Hand these to the window.
    TScriptedDialogs Dialogs;
};
