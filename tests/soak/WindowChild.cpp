// The window in a program of its own, as the soak kills it: it presses Start
// at once, writes every new status text to stdout as "status <text>", and on
// the way out "final <text>". Termination signals are handled as the program
// handles them.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ResourceStore.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/Settings.h"
#include "qt/TerminationSignals.h"
#include "tests/soak/SoakWindow.h"

namespace {

void Say(const char* what, const QString& text) {
    std::printf("%s %s\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype settingsAt = arguments.indexOf("--settings");
    const qsizetype firmwareAt = arguments.indexOf("--firmware");
    if (settingsAt < 0 || firmwareAt < 0 || settingsAt + 1 >= arguments.size() ||
        firmwareAt + 1 >= arguments.size()) {
        std::fputs("Usage: soak_window_child --settings FILE --firmware DIR\n", stderr);
        return 2;
    }

    TTerminationSignals termination;
    TSoakWindow* running = nullptr;
    termination.OnSignal = [&](int) {
        if (running)
            running->EndOnTerminationSignal();
    };
    TQtMessagePump pump;
    TSettings settings(arguments[settingsAt + 1]);
    const auto resources = MakeDirectoryResourceStore(arguments[firmwareAt + 1].toStdString());
    TQtPortComponent port;
    TSoakWindow window(*resources, settings, port, pump);
    running = &window;
    window.Show();

    QString said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.Status() != said)
            Say("status", said = window.Status());
    });
    watch.start(2);
    QTimer::singleShot(0, [&] { window.PressStart(); });
    QApplication::exec();
    watch.stop();
    running = nullptr;
    Say("final", window.Status());
    return 0;
}
