#include "session/SlowAdapter.h"

#include <cstdio>
#include <sys/stat.h>

#include "download/BlockTransfer.h"
#include "download/SRecord.h"
#include "session/SessionTexts.h"

namespace {

constexpr int64_t DataBytesPerBlock = BlockByteCount - 2;

// Blocks go out in pairs: the last one is padded.
int64_t RoundTripsForBytes(int64_t bytes) {
    const int64_t blocks = (bytes + DataBytesPerBlock - 1) / DataBytesPerBlock;
    const int64_t pairs = (blocks + 1) / 2;
    return 1 + 3 * pairs;
}

int64_t SRecordDataBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return -1;
    char line[LineBufferSize];
    uint16_t words[MaxRecordWords];
    TRecordKind kind = rkOther;
    int lineNumber = 0;
    int64_t bytes = 0;
    while (NextDataRecord(file, line, kind, lineNumber) == rdLine)
        bytes += 2 * RecordDataWords(line, words);
    std::fclose(file);
    return bytes;
}

int64_t FileBytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

} // namespace

int64_t RoundTripsToSend(const std::string& loaderFile, const std::string& codeFile, bool dspCode) {
    int64_t trips = 0;
    for (const int64_t bytes :
         {SRecordDataBytes(loaderFile), dspCode ? FileBytes(codeFile) : SRecordDataBytes(codeFile)})
        if (bytes >= 0)
            trips += RoundTripsForBytes(bytes);
    return trips;
}

std::chrono::milliseconds LatencyDelay(int timerMs, int64_t roundTrips,
                                       std::chrono::milliseconds roundTrip) {
    if (timerMs <= 0 || roundTrips <= 0)
        return {};
    const int64_t r = roundTrip.count();
    const int64_t held = (r + timerMs - 1) / timerMs * timerMs - r;
    return std::chrono::milliseconds(held * roundTrips);
}

TOperatorText RoughDuration(std::chrono::milliseconds duration) {
    const int64_t seconds = (duration.count() + 500) / 1000;
    if (seconds == 1)
        return Text(otAboutOneSecond);
    if (seconds < 90)
        return Text(otAboutSeconds, {std::to_string(seconds)});
    const int64_t minutes = (seconds + 30) / 60;
    return Text(otAboutMinutes, {std::to_string(minutes)});
}

TOperatorText SlowAdapterNotice(const TAdapterLatency& latency, int64_t roundTrips) {
    if (latency.TimerMs <= 1)
        return {};
    const std::string line = latency.Line.empty() ? "ttyUSB0" : latency.Line;
    const std::chrono::milliseconds delay = LatencyDelay(latency.TimerMs, roundTrips);
    return Text(otSlowAdapter, {std::to_string(latency.TimerMs), RoughDuration(delay), line});
}

std::string SlowAdapterWarning(const TAdapterLatency& latency, int64_t roundTrips) {
    return ComposeText(SlowAdapterNotice(latency, roundTrips));
}
