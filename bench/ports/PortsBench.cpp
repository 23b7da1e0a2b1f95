// The port list as the window fills it at start: 64 ports probed and looked up
// in udev's device database, on the built-in COM map of this machine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "images/ImageAttributes.h"
#include "images/ImageExtraction.h"
#include "platform/PortDescription.h"
#include "qt/Assembly.h"
#include "qt/PortMap.h"
#include "qt/QtResourceStore.h"
#include "qt/Settings.h"
#include "qt/UdevPorts.h"
#include "session/SlowAdapter.h"
#include "tests/support/ScriptedDialogs.h"
#include "window/MainWindow.h"

namespace {

// udev's view of the 64 devices of the built-in map, present or not.
void DescribeBuiltInPorts(benchmark::State& state) {
    const QTemporaryDir dir;
    const TSettings settings(dir.filePath("brantwick.ini"));
    const TUdevPorts database;
    int present = 0;
    for (auto _ : state) {
        present = 0;
        for (int n = 1; n <= PortCount; ++n)
            present +=
                DescribeDevice(database, DevicePathForCom(n, settings).toStdString()).Present;
    }
    state.counters["present"] = present;
    state.counters["udev"] = database.Watching();
}
BENCHMARK(DescribeBuiltInPorts)->Unit(benchmark::kMillisecond);

// What the window does at start and on every hot-plug event: probe each port,
// describe it, order and label the list.
void FillWindowPortList(benchmark::State& state) {
    const QTemporaryDir dir;
    TAssembly assembly(dir.filePath("brantwick.ini"));
    TScriptedDialogs dialogs; // boxes acknowledged, never shown
    TMainWindow form(assembly, "brantwick", &dialogs);
    for (auto _ : state) {
        form.Ports().Probe();
        QCoreApplication::processEvents();
    }
    int available = 0;
    for (int row = 0; row < PortCount; ++row)
        available += form.Ports().IsAvailable(row);
    state.counters["available"] = available;
}
BENCHMARK(FillWindowPortList)->Unit(benchmark::kMillisecond);

// The sample set's exchanges, counted as the warning about a slow adapter
// counts them when an update opens the port, and what 16 ms would add.
void CountSampleSetRoundTrips(benchmark::State& state) {
    const QTemporaryDir work;
    TQtResourceStore store;
    TImageAttributes record;
    if (!LoadImageAttributes(store, record) ||
        !ExtractImages(store, record, false, work.path().toStdString()).CodeJoined) {
        state.SkipWithError("the embedded set could not be extracted");
        return;
    }
    const std::string loader = work.filePath("Loader.hex").toStdString();
    const std::string code = work.filePath("Code.hex").toStdString();
    TUpdateExchanges exchanges;
    for (auto _ : state)
        exchanges = ExchangesToSend(loader, code, record.UpgradeType == utDsp);
    state.counters["roundTrips"] = static_cast<double>(RoundTrips(exchanges));
    for (const int timerMs : {16, 4})
        state.counters["addedSecondsAt" + std::to_string(timerMs) + "ms"] =
            static_cast<double>(LatencyDelay(timerMs, exchanges).count()) / 1000.0;
}
BENCHMARK(CountSampleSetRoundTrips)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
