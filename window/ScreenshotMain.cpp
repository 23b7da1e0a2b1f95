// Developer tool, not shipped: builds the window exactly as the program does,
// reports how long the process took to paint it first, then saves it with the
// version panel open.
//
//   brantwick-screenshot FILE.png [--collapsed]
#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "window/BrantwickMainForm.h"

namespace {

// Milliseconds since the kernel started this process (10 ms resolution on
// most kernels), or -1.
double MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name may hold spaces; fields resume after its ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            startTicks = std::stoull(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

class TFirstPaintWatch final : public QObject {
  public:
    double ElapsedMs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ElapsedMs < 0) {
            ElapsedMs = MillisecondsSinceProcessStart();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Brantwick");
    const bool collapsed = argc == 3 && std::string(argv[2]) == "--collapsed";
    if (argc != 2 && !collapsed) {
        std::fprintf(stderr, "usage: %s FILE.png [--collapsed]\n", argv[0]);
        return 2;
    }
    TQtMessagePump pump;
    TSettings settings;
    TQtResourceStore resources;
    TQtPortComponent port(settings);
    TBrantwickMainDispForm form(resources, settings, port, pump,
                                QCoreApplication::applicationFilePath().replace("-screenshot", ""));
    TFirstPaintWatch watch;
    form.installEventFilter(&watch);
    form.show();
    QApplication::exec();
    std::printf("first paint %.0f ms after process start\n", watch.ElapsedMs);

    if (!collapsed)
        form.ShowOrHideVersionPanel();
    QApplication::processEvents();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
