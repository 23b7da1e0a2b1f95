// Wall time of writing out the application images: about 9 MB as part files,
// then again joined, as before every update; and of checking the set against
// its digests before that.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "images/FirmwareSetCheck.h"
#include "images/ImageExtraction.h"
#include "qt/QtResourceStore.h"
#include "tools/firmware-set/FirmwareSet.h"

namespace {

std::filesystem::path MakeTempDir(const char* what) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + what + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void Extract(benchmark::State& state, TResourceStore& store) {
    TImageAttributes record;
    if (!LoadImageAttributes(store, record))
        throw std::runtime_error("no attributes record");
    const auto work = MakeTempDir("extraction-work");
    for (auto _ : state) {
        const TExtractionResult result = ExtractImages(store, record, false, work.string());
        if (!result.LoaderJoined || !result.CodeJoined)
            state.SkipWithError("an image was not joined");
        state.PauseTiming();
        std::filesystem::remove(work / "Loader.hex");
        std::filesystem::remove(work / "Code.hex");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(work);
}

// The embedded set, as the program extracts it.
void BM_ExtractEmbeddedSet(benchmark::State& state) {
    TQtResourceStore store;
    Extract(state, store);
}
BENCHMARK(BM_ExtractEmbeddedSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generated sample set read from a directory (already in memory after the first pass).
void BM_ExtractSampleSetFromDirectory(benchmark::State& state) {
    const auto set = MakeTempDir("extraction-set");
    WriteSampleSet(set.string());
    auto store = MakeDirectoryResourceStore(set.string());
    Extract(state, *store);
    std::filesystem::remove_all(set);
}
BENCHMARK(BM_ExtractSampleSetFromDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check of the embedded set against its digests that precedes every
// update: every part read and hashed once (goal: under 100 ms).
void BM_CheckEmbeddedSet(benchmark::State& state) {
    TQtResourceStore store;
    TImageAttributes record;
    if (!LoadImageAttributes(store, record))
        throw std::runtime_error("no attributes record");
    for (auto _ : state) {
        const TSetCheck check = CheckFirmwareSet(store, ImagesSent(record, false));
        if (!check.Problem.Empty())
            state.SkipWithError(ComposeText(check.Problem).c_str());
    }
}
BENCHMARK(BM_CheckEmbeddedSet)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
