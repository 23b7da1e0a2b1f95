// Cost of the frame codec per data block of a download.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "link/FrameCodec.h"
#include "tools/virtual-radio/RadioFrames.h"

namespace {

// Message 48 with 128 pseudo-random data bytes; about 1 in 85 needs escaping.
TLinkMessage DataBlock(uint32_t seed) {
    TLinkMessage block;
    BuildMessage(block, 48, true);
    std::mt19937 random(seed);
    while (block.Count < ReplyLength(48, true))
        block.Bytes[block.Count++] = static_cast<uint8_t>(random());
    return block;
}

void EncodeDataBlock(benchmark::State& state) {
    const TLinkMessage block = DataBlock(1);
    int64_t wireBytes = 0;
    for (auto _ : state) {
        TLinkFrame frame = EncodeFrame(block);
        benchmark::DoNotOptimize(frame);
        wireBytes += frame.Count;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(wireBytes);
}
BENCHMARK(EncodeDataBlock);

// What the host receives around one data block: the radio's sum report
// (reply 3, awaited after every second block) and an acknowledgement
// (reply 8), each through its own decoder as every receive makes one.
void DecodeRepliesPerBlock(benchmark::State& state) {
    const std::vector<uint8_t> sum = RadioReply(3, {0x7E, 0x10});
    const std::vector<uint8_t> ack = RadioReply(8);
    TLinkMessage sumA, ackA, negative;
    BuildMessage(sumA, 3, true);
    BuildMessage(ackA, 8, true);
    BuildMessage(negative, 49, true);
    uint8_t which = 0;
    for (auto _ : state) {
        FrameDecoder sumDecoder(sumA, ReplyLength(3, true), negative, ReplyLength(49, true),
                                &which);
        bool sumAccepted = false;
        for (uint8_t b : sum)
            sumAccepted = sumDecoder.Feed(b);
        FrameDecoder ackDecoder(ackA, ReplyLength(8, true), negative, ReplyLength(49, true),
                                &which);
        bool ackAccepted = false;
        for (uint8_t b : ack)
            ackAccepted = ackDecoder.Feed(b);
        if (!sumAccepted || !ackAccepted)
            state.SkipWithError("reply not accepted");
        benchmark::DoNotOptimize(sumDecoder.Message());
        benchmark::DoNotOptimize(ackDecoder.Message());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sum.size() + ack.size()));
}
BENCHMARK(DecodeRepliesPerBlock);

} // namespace

BENCHMARK_MAIN();
