#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "images/WorkingDirectory.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "qt/SupportFiles.h"
#include "qt/TerminationSignals.h"
#include "window/BrantwickMainForm.h"
#include "wiretrace/TracingPort.h"

namespace {

void ShowException(const std::exception& error) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromLocal8Bit(error.what()));
}

// An exception that escapes an event handler is shown and the loop goes on.
class TBrantwickApplication final : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowException(error);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    TBrantwickApplication application(argc, argv);
    QApplication::setApplicationName("Brantwick");
    try {
        // Before anything is written: a kill must not leave the firmware behind.
        TTerminationSignals termination;
        TBrantwickMainDispForm* window = nullptr;
        bool terminated = false;
        termination.OnSignal = [&](int) {
            terminated = true;
            if (window)
                window->EndOnTerminationSignal();
        };
        TWorkingDirectory::RemoveStale();
        TQtMessagePump pump;
        TSettings settings;
        TQtResourceStore resources;
        TQtPortComponent port(settings);
        // For support only: every frame on the wire, in a file of its own.
        std::unique_ptr<TWireTrace> trace;
        std::unique_ptr<TTracingPort> tracingPort;
        if (WireTraceWanted(settings)) {
            QDir().mkpath(SupportFilesDirectory());
            trace = std::make_unique<TWireTrace>(WireTracePath().toStdString(), WireTraceMaxBytes);
            tracingPort = std::make_unique<TTracingPort>(port, *trace);
        }
        TBrantwickMainDispForm form(resources, settings,
                                    tracingPort ? static_cast<TPortComponent&>(*tracingPort)
                                                : static_cast<TPortComponent&>(port),
                                    pump, QCoreApplication::applicationFilePath());
        window = &form;
        // A signal during construction (a box open) came before the loop ran.
        if (!terminated) {
            form.show();
            QApplication::exec();
        }
        window = nullptr;
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
