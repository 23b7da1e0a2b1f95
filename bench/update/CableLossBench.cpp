// How soon a flash update ends after its radio dies: the virtual radio is
// killed (SIGKILL, its end of the pseudo-terminal closes) in the erase pause
// or in the middle of a pair, and the time from the kill to the download's
// return is measured over the real port component.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/BenchOptions.h"
#include "download/FlashUpdate.h"
#include "tests/support/PtyLink.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SampleImage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Kills the radio at the first erase pause status, or once `atPosition` of
// the progress has passed (in a pair of the loader).
class TKiller final : public TTransferObserver {
  public:
    TKiller(TRadioProcess& radio, int32_t atPosition) : m_Radio(radio), m_At(atPosition) {}
    void ShowStep(const TStepEvent& event) override {
        LastStatus = StepText(event);
        if (m_At < 0 && event.Step == tsErasePause)
            Kill();
    }
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t position) override {
        if (m_At >= 0 && position >= m_At)
            Kill();
    }
    Clock::time_point KilledAt{};
    bool Killed = false;
    std::string LastStatus;

  private:
    void Kill() {
        if (Killed)
            return;
        Killed = true;
        KilledAt = Clock::now();
        m_Radio.Kill();
    }
    TRadioProcess& m_Radio;
    int32_t m_At;
};

std::FILE* ImageFile(int words) {
    std::FILE* file = std::tmpfile();
    std::fputs(MakeImage(words).c_str(), file);
    std::rewind(file);
    return file;
}

int Usage() {
    std::fputs("Usage: cable_loss_bench [N]\n"
               "Kills the virtual radio N times (default 5, at least 1) in the erase pause of a\n"
               "flash update and N times in a pair of the loader, and times each update's end.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 5;
    if (!TBenchOptions().Positional(runs).Parse(argc, argv))
        return Usage();
    runs = std::max(1, runs);
    const struct {
        const char* name;
        int32_t atPosition;
    } cases[] = {{"killed in the erase pause (radio type 4, 40 s)", -1},
                 {"killed in a pair of the loader", 64 * 20}};
    bool ok = true;
    double worst = 0;
    std::printf("Time from killing the virtual radio to the end of the flash update (%d runs)\n",
                runs);
    for (const auto& c : cases) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            TTempDir dir;
            TRadioProcess radio(VIRTUAL_RADIO_PATH, dir, {"--pace"});
            TPtyLink pty(radio.Device);
            std::FILE* loader = ImageFile(8 * 2000);
            std::FILE* code = ImageFile(8 * 2000);
            TKiller killer(radio, c.atPosition);
            const TTransferFailure failure = FlashUpdate(pty.link, loader, code, killer, 4, false);
            const Clock::time_point end = Clock::now();
            std::fclose(loader);
            std::fclose(code);
            if (!killer.Killed || failure.Kind != fkCableLost) {
                std::fprintf(stderr, "cable_loss_bench: %s: not ended as a lost cable: \"%s\"\n",
                             c.name, killer.LastStatus.c_str());
                ok = false;
                continue;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(end - killer.KilledAt).count());
        }
        std::sort(ms.begin(), ms.end());
        if (!ms.empty())
            worst = std::max(worst, ms.back());
        if (!ms.empty())
            std::printf("  %-48s min %8.2f ms  median %8.2f ms  max %8.2f ms\n", c.name, ms.front(),
                        ms[ms.size() / 2], ms.back());
    }
    std::printf("  goal: each within 1000 ms: %s\n", ok && worst < 1000 ? "met" : "NOT met");
    return ok ? 0 : 1;
}
