// Developer tool, not shipped: builds the window exactly as the program does,
// reports how long the process took to paint it first, then saves it with the
// version panel open. The Fusion style in its own light palette, or with
// --dark in a dark one, so the shots look the same on every machine.
//
// With --bench it saves the bench instead, mid-update: the ports given are
// ticked, Start is pressed with the password read from standard input, and
// the shot is taken SECONDS later; then every radio is stopped and waited for.
// With --bench-end the shot is taken once every radio has ended, the row of
// the --stop port stopped AFTER seconds in.
//
// With --history or --radios it saves that view over a small fleet's history
// of the tool's own (two benches, both kinds, an update stopped and one whose
// cable was lost after the radio's last success), once every row is read;
// with --depot URI reading that depot instead.
//
//   brantwick-screenshot FILE.png [--collapsed] [--dark]
//   brantwick-screenshot FILE.png --bench COM,COM... SECONDS [--dark] < password
//   brantwick-screenshot FILE.png --bench-end COM,COM... [--stop COM AFTER] [--dark] < password
//   brantwick-screenshot FILE.png --history|--radios [--depot URI] [--dark]
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "history/HistoryStore.h"
#include "platform/StandardStreams.h"
#include "qt/Assembly.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "window/BenchWindow.h"
#include "window/ControlNames.h"
#include "window/HistoryDialog.h"
#include "window/HistorySourceBox.h"
#include "window/MainWindow.h"
#include "window/PasswordDialog.h"
#include "window/RadiosDialog.h"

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
    // Field 2 is the command name, so the first word read here is field 3, and field 22 is the
    // start time in clock ticks since boot. Searching for the last ')' copes with a name that
    // holds one itself.
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            startTicks = std::stoull(field);
    // The kernel's start time also counts time spent suspended, as this clock does;
    // CLOCK_MONOTONIC would come out too small after a suspend.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    // At 100 ticks a second, a start at tick 50000 is 500000 ms; with the clock at 500.35 s the
    // result is 350 ms.
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

QPalette DarkPalette() {
    QPalette palette;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127),
        highlight(42, 130, 218);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, QColor(15, 15, 15));
    palette.setColor(QPalette::Link, highlight);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes all groups, so the disabled greys have to come after the
    // colours above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// Notes the time of the window's first paint and then ends the event loop. The filter runs before
// the window handles the event, so the time is taken as painting begins. A negative ElapsedMs
// means that no time has been noted yet.
class TFirstPaintWatch final : public QObject {
  public:
    double ElapsedMs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ElapsedMs < 0) {
            ElapsedMs = MillisecondsSinceProcessStart();
            // Quitting through the event loop lets the paint now being delivered finish first.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Types the password the tool was given and answers Yes to the close query.
class TTypedPassword final : public TOperatorDialogs {
  public:
    explicit TTypedPassword(QString password) : m_Password(std::move(password)) {}
    void RunPasswordDialog(TPasswordDialog& dialog) override {
        if (auto* field = dialog.findChild<QLineEdit*>(ControlName::PasswordField))
            field->setText(m_Password);
        dialog.accept();
    }
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString&, const QString&,
                                               QMessageBox::Icon,
                                               QMessageBox::StandardButtons) override {
        return QMessageBox::Yes;
    }

  private:
    QString m_Password;
};

// Not the application's quit: that would close the windows, and the bench
// would stop its radios.
void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// What --bench and --bench-end were given.
struct TBenchShot {
    std::vector<int> ComNumbers;
    int Seconds = 0;
    bool AtEnd = false;
    int StopComNumber = 0;
    int StopAfterSeconds = 0;
};

// The bench with the shot's ports ticked, some seconds after Start or once
// every radio has ended.
int ShootBench(TMainWindow& form, const TBenchShot& shot, const QString& file) {
    const std::vector<int>& comNumbers = shot.ComNumbers;
    form.ShowBench();
    TBenchWindow& bench = *form.Bench();
    auto* list = bench.findChild<QTreeWidget*>(ControlName::BenchPortList);
    for (int row = 0; list && row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        for (int n : comNumbers)
            if (item->text(0) == QString("COM %1").arg(n))
                item->setCheckState(0, Qt::Checked);
    }
    if (auto* start = bench.findChild<QPushButton*>(ControlName::BenchStartButton))
        start->click();
    if (shot.AtEnd) {
        if (shot.StopComNumber > 0) {
            RunFor(shot.StopAfterSeconds * 1000);
            const QString stop =
                QLatin1String(ControlName::BenchRowStop) + QString::number(shot.StopComNumber);
            if (auto* button = bench.findChild<QPushButton*>(stop))
                button->click();
        }
        for (int waited = 0; bench.Running() && waited < 600000; waited += 100)
            RunFor(100);
        // The last row's ending painted.
        RunFor(500);
    } else {
        RunFor(shot.Seconds * 1000);
    }
    const bool saved = bench.grab().save(file);
    // The radios are put in order before the tool ends.
    QEventLoop ended;
    QObject::connect(&bench, &TBenchWindow::Closed, &ended, &QEventLoop::quit,
                     Qt::QueuedConnection);
    bench.close();
    if (bench.isVisible())
        ended.exec();
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

// One session of the sample fleet, started `hoursAgo`.
TSessionRecord SampleSession(const std::string& serial, double hoursAgo, TSessionKind kind,
                             TSessionOutcome outcome, const std::string& station,
                             const std::string& technician, const std::string& controller) {
    TSessionRecord record;
    record.Kind = kind;
    record.Port = station == "Bench 1" ? "COM3" : "COM7";
    record.Device = "/dev/ttyUSB0";
    if (kind == skUpdate) {
        record.Firmware.Label = "Release 7.2 (field)";
        record.Firmware.SetSha256 =
            "3f6c2a91d04be87715aa90c3e2d6b41f8e0c7d95a12b36fe4c81d07a59e2b6c3";
        // A radio that never answered was sent nothing.
        record.FlashTouched = outcome != soNoAnswer;
    }
    record.Station = station;
    record.Operator = technician;
    record.StartedAt = std::chrono::system_clock::now() -
                       std::chrono::seconds(static_cast<int64_t>(hoursAgo * 3600));
    record.EndedAt = record.StartedAt + std::chrono::seconds(kind == skUpdate ? 212 : 9);
    const auto versions = [&](const std::string& controllerVersion) {
        return std::vector<TVersionLine>{
            {Text(otFileFormatVersion), "fileFormatVersion", Verbatim("1.2")},
            {Text(otDspSoftwareVersion), "dspSoftwareVersion", Verbatim("3.4.5")},
            {Text(otControllerVersion), "controllerVersion", Verbatim(controllerVersion)},
            {Text(otHardwareRevision), "hardwareRevision", Text(otNotApplicable)},
            {Text(otRadioSerialNumber), "serialNumber", Verbatim(serial)},
            {Text(otBootLoadVersion), "bootLoadVersion", Verbatim("2.0")},
            {Text(otTpxVersion), "tpxVersion", Text(otNotApplicable)},
        };
    };
    record.VersionsBefore = versions(controller);
    if (kind == skUpdate && outcome == soSuccess)
        record.VersionsAfter = versions("7.2.0");
    record.Ended = true;
    record.Result.Outcome = outcome;
    record.Result.Message = Verbatim(outcome == soSuccess     ? "Download finished."
                                     : outcome == soStopped   ? "Update stopped."
                                     : outcome == soCableLost ? "Cable or radio disconnected."
                                                              : "The radio did not answer.");
    return record;
}

void RecordSampleFleet(THistoryStore& store) {
    struct TSample {
        const char* Serial;
        double HoursAgo;
        TSessionKind Kind;
        TSessionOutcome Outcome;
        const char* Station;
        const char* Technician;
        const char* Controller;
    };
    const TSample samples[] = {
        {"0A-00-FF-10-01-02-03-04", 340, skUpdate, soSuccess, "Bench 1", "ana", "7.1.0"},
        {"0A-00-FF-10-01-02-03-04", 30, skReadout, soSuccess, "Bench 2", "jonas", "7.2.0"},
        {"0A-00-FF-10-01-02-05-99", 200, skUpdate, soSuccess, "Bench 2", "jonas", "7.1.0"},
        {"0A-00-FF-10-01-02-05-99", 26, skUpdate, soCableLost, "Bench 1", "ana", "7.2.0"},
        {"0A-00-FF-10-01-02-07-12", 50, skUpdate, soStopped, "Bench 1", "ana", "6.9.3"},
        {"0A-00-FF-10-01-02-07-12", 49, skUpdate, soSuccess, "Bench 1", "ana", "6.9.3"},
        {"0A-00-FF-10-01-02-08-40", 5, skReadout, soSuccess, "Bench 2", "jonas", "6.9.3"},
        {"0A-00-FF-10-01-02-09-0B", 3, skUpdate, soNoAnswer, "Bench 2", "jonas", "7.1.0"},
        {"0A-00-FF-10-01-02-0A-7E", 1, skUpdate, soSuccess, "Bench 1", "ana", "7.1.0"},
    };
    for (const TSample& sample : samples) {
        const TSessionRecord record =
            SampleSession(sample.Serial, sample.HoursAgo, sample.Kind, sample.Outcome,
                          sample.Station, sample.Technician, sample.Controller);
        store.Began(record);
        store.RadioIdentified(record, false);
        if (record.FlashTouched)
            store.FlashTouched(record);
        store.Ended(record);
        store.Flush();
    }
}

// The Update History or the Radios view over the sample fleet, once read.
int ShootHistoryView(bool radios, const QString& depotUri, const QString& file) {
    QTemporaryDir folder;
    THistoryStore store(folder.filePath("history.sqlite"));
    RecordSampleFleet(store);
    std::unique_ptr<QDialog> view;
    std::function<bool()> reading;
    if (radios) {
        auto* dialog = new TRadiosDialog(store.FilePath(), depotUri);
        reading = [dialog] { return dialog->Reading(); };
        view.reset(dialog);
    } else {
        auto* dialog =
            new THistoryDialog(store, depotUri, [](QWidget*, const QString&) { return QString(); });
        reading = [dialog] { return dialog->Reading(); };
        view.reset(dialog);
    }
    view->show();
    if (auto* source = view->findChild<THistorySourceBox*>(); source && !depotUri.isEmpty())
        source->SetOrigin(hoDepot);
    for (int waited = 0; reading() && waited < 10000; waited += 20)
        RunFor(20);
    RunFor(100);
    if (!view->grab().save(file)) {
        std::fprintf(stderr, "could not write %s\n", file.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

std::vector<int> ComNumbers(const std::string& list) {
    std::vector<int> numbers;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        numbers.push_back(std::atoi(item.c_str()));
    return numbers;
}

} // namespace

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Brantwick");
    const TTranslations translations;
    bool collapsed = false;
    bool dark = false;
    bool history = false;
    bool radios = false;
    QString depotUri;
    std::optional<TBenchShot> bench;
    bool usage = argc < 2;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        collapsed |= option == "--collapsed";
        dark |= option == "--dark";
        history |= option == "--history";
        radios |= option == "--radios";
        if (option == "--depot" && i + 1 < argc) {
            depotUri = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (option == "--bench" && i + 2 < argc) {
            bench = TBenchShot{.ComNumbers = ComNumbers(argv[++i])};
            bench->Seconds = std::atoi(argv[++i]);
            continue;
        }
        if (option == "--bench-end" && i + 1 < argc) {
            bench = TBenchShot{.ComNumbers = ComNumbers(argv[++i]), .AtEnd = true};
            continue;
        }
        if (option == "--stop" && bench && i + 2 < argc) {
            bench->StopComNumber = std::atoi(argv[++i]);
            bench->StopAfterSeconds = std::atoi(argv[++i]);
            continue;
        }
        usage |= option != "--collapsed" && option != "--dark" && option != "--history" &&
                 option != "--radios";
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s FILE.png [--collapsed] [--dark]\n"
                     "       %s FILE.png --bench COM,COM... SECONDS [--dark] < password\n"
                     "       %s FILE.png --bench-end COM,COM... [--stop COM AFTER] [--dark] "
                     "< password\n"
                     "       %s FILE.png --history|--radios [--depot URI] [--dark]\n",
                     argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    std::string password;
    if (bench)
        std::getline(std::cin, password);
    TTypedPassword dialogs(QString::fromStdString(password));
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(dark ? DarkPalette() : fusion->standardPalette());
    }
    if (history || radios)
        return ShootHistoryView(radios, depotUri, QString::fromLocal8Bit(argv[1]));
    TAssembly assembly;
    TMainWindow form(assembly, QCoreApplication::applicationFilePath().replace("-screenshot", ""),
                     bench ? &dialogs : nullptr);
    if (bench)
        return ShootBench(form, *bench, QString::fromLocal8Bit(argv[1]));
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
