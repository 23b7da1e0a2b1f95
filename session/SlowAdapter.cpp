/*
 * Estimates how much longer an update takes when a USB adapter holds back short replies until its
 * latency timer runs out, and words that for the operator. ExchangesToSend turns the two firmware
 * files into kinds of request and reply with their counts, LatencyDelay adds up the hold of each,
 * and SlowAdapterNotice puts the rounded total into a text.
 */
#include "session/SlowAdapter.h"

#include <cstdio>
#include <sys/stat.h>

#include "download/BlockTransfer.h"
#include "download/SRecord.h"
#include "link/MessageCatalogue.h"
#include "session/SessionTexts.h"
#include "session/UpdateSession.h"

namespace {

constexpr int64_t DataBytesPerBlock = BlockByteCount - 2;
// What a USB adapter's bulk packet carries: 64 bytes less two of modem status.
constexpr int64_t AdapterPacketBytes = 62;
// Start flag, two header bytes, checksum, end flag.
constexpr int64_t FrameOverhead = 5;

int64_t RequestFrame(int64_t messageBytes) {
    return messageBytes + FrameOverhead;
}

int64_t ReplyFrame(TMessageId id) {
    return ReplyLength(id, true) + FrameOverhead;
}

// Blocks go out in pairs: the last one is padded.
void AddImage(TUpdateExchanges& exchanges, int64_t bytes) {
    // Both divisions round up: one byte more than two full blocks makes 3 blocks and so 2 pairs.
    const int64_t blocks = (bytes + DataBytesPerBlock - 1) / DataBytesPerBlock;
    const int64_t pairs = (blocks + 1) / 2;
    const int64_t announcement = 2;
    const int64_t verdict = 2;
    // One announcement, then three exchanges for each pair: 1 + 3 * pairs round trips per image.
    exchanges.push_back({RequestFrame(announcement), ReplyFrame(miAcknowledge), 1});
    exchanges.push_back({RequestFrame(BlockByteCount), ReplyFrame(miAcknowledge), pairs});
    exchanges.push_back({RequestFrame(BlockByteCount), ReplyFrame(miChecksumReport), pairs});
    exchanges.push_back({RequestFrame(verdict), ReplyFrame(miAcknowledge), pairs});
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

TUpdateExchanges ExchangesToSend(const std::string& loaderFile, const std::string& codeFile,
                                 bool dspCode) {
    TUpdateExchanges exchanges;
    // A file that cannot be read gives -1 and is left out, so the estimate covers the other one
    // alone.
    for (const int64_t bytes :
         {SRecordDataBytes(loaderFile), dspCode ? FileBytes(codeFile) : SRecordDataBytes(codeFile)})
        if (bytes >= 0)
            AddImage(exchanges, bytes);
    return exchanges;
}

int64_t RoundTrips(const TUpdateExchanges& exchanges) {
    int64_t trips = 0;
    for (const TExchangeKind& kind : exchanges)
        trips += kind.Count;
    return trips;
}

std::chrono::microseconds ExchangeHold(int timerMs, int64_t requestBytes, int64_t replyBytes,
                                       int32_t baud) {
    // A reply that exactly fills its packets goes out at once, without waiting for the timer.
    if (timerMs <= 0 || baud <= 0 || replyBytes <= 0 || replyBytes % AdapterPacketBytes == 0)
        return {};
    // In nanoseconds, so that a byte's 86.8 µs at 115200 is not rounded away.
    const int64_t period = timerMs * 1'000'000LL;
    // Ten bits a byte on the line, with start and stop bit, times 10^9 for nanoseconds.
    const int64_t trip = (requestBytes + replyBytes) * 10'000'000'000LL / baud;
    // The trip is rounded up to a whole timer period and the difference is the hold. With 16 ms
    // and 20 bytes in all at 115200, the trip is 1736111 ns and the hold 14263889 ns, returned as
    // 14264 µs.
    const int64_t held = (trip + period - 1) / period * period - trip;
    return std::chrono::microseconds((held + 500) / 1000);
}

std::chrono::milliseconds LatencyDelay(int timerMs, const TUpdateExchanges& exchanges) {
    std::chrono::microseconds total{};
    for (const TExchangeKind& kind : exchanges)
        total +=
            kind.Count * ExchangeHold(timerMs, kind.RequestBytes, kind.ReplyBytes, TransferBaud);
    return std::chrono::duration_cast<std::chrono::milliseconds>(total);
}

TOperatorText RoughDuration(std::chrono::milliseconds duration) {
    // The branches test the rounded value: 1499 ms is 1 second, 89499 ms is 89 seconds, and 89500
    // ms becomes 90 and is told as 2 minutes.
    const int64_t seconds = (duration.count() + 500) / 1000;
    if (seconds == 1)
        return Text(otAboutOneSecond);
    if (seconds < 90)
        return Text(otAboutSeconds, {std::to_string(seconds)});
    const int64_t minutes = (seconds + 30) / 60;
    return Text(otAboutMinutes, {std::to_string(minutes)});
}

TOperatorText SlowAdapterNotice(const TAdapterLatency& latency, const TUpdateExchanges& exchanges) {
    if (latency.TimerMs <= 1)
        return {};
    // An unnamed line gets a usual device name, so that the command in the text still has a
    // complete path.
    const std::string line = latency.Line.empty() ? "ttyUSB0" : latency.Line;
    const std::chrono::milliseconds delay = LatencyDelay(latency.TimerMs, exchanges);
    return Text(otSlowAdapter, {std::to_string(latency.TimerMs), RoughDuration(delay), line});
}

std::string SlowAdapterWarning(const TAdapterLatency& latency, const TUpdateExchanges& exchanges) {
    return ComposeText(SlowAdapterNotice(latency, exchanges));
}
