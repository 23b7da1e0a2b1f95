// FrameDecoder against a plain model of the framed receive, under both rules.
// Input: rule byte, A opcode (2), A length, B opcode (2), B length, then the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/FrameCodec.h"

namespace {

// Neither 0 nor 1, so a decoder that has not yet reported a choice can be told from one that has.
constexpr uint8_t Untouched = 0xEE;

// Written for clarity, not speed; shares no code with the decoder.
struct TModel {
    bool AnyFrame = true;
    std::vector<uint8_t> OpA, OpB;
    int LengthA = 0, LengthB = 0;
    // Raw bytes, still escaped and with both header bytes, since the last start flag or discard.
    std::vector<uint8_t> Collected;
    bool Resync = false;
    std::vector<uint8_t> Accepted;
    uint8_t Which = Untouched;

    bool Feed(uint8_t b) {
        // A start flag restarts the frame even in the middle of one; as data, BA travels as 10 00.
        if (b == 0xBA) {
            Collected.clear();
            Resync = false;
            return false;
        }
        if (Resync)
            return false;
        // The header is tested before unescaping. If 7F is not second, the end flag is dropped and
        // collecting goes on.
        if (b == 0x7E)
            return Collected.size() >= 2 && Collected[1] == 0x7F && Decode();
        // A frame of exactly 300 bytes can still be closed, as the end flag is handled above. One
        // byte more drops it, and everything up to the next start flag is ignored.
        if (Collected.size() == 300) {
            Collected.clear();
            Resync = true;
            return false;
        }
        Collected.push_back(b);
        return false;
    }

    // With expected messages, a rejected frame also sets Which to 0, so 0 alone does not mean that
    // A arrived.
    bool Discard() {
        Collected.clear();
        if (!AnyFrame)
            Which = 0;
        return false;
    }

    bool Decode() {
        std::vector<uint8_t> d;
        for (size_t i = 0; i < Collected.size(); ++i) {
            if (Collected[i] != 0x10) {
                d.push_back(Collected[i]);
                continue;
            }
            if (i + 1 == Collected.size() || Collected[i + 1] > 2)
                return Discard();
            const uint8_t unescaped[] = {0xBA, 0x7E, 0x10};
            d.push_back(unescaped[Collected[++i]]);
        }
        // The sum covers headers, message and checksum: 01 7F 05 adds up to 85 hex, so the
        // checksum 7B brings it to 100 hex. Three bytes are the least that the slice below can
        // take, giving an empty message.
        unsigned sum = 0;
        for (uint8_t v : d)
            sum += v;
        if (sum % 256 != 0 || d.size() < 3)
            return Discard();
        std::vector<uint8_t> message(d.begin() + 2, d.end() - 1);
        const int n = static_cast<int>(message.size());
        if (!AnyFrame) {
            auto starts = [&](const std::vector<uint8_t>& op) {
                return message.size() >= op.size() &&
                       std::equal(op.begin(), op.end(), message.begin());
            };
            // A is tried first and wins when both fit.
            if (starts(OpA) && n == LengthA)
                Which = 0;
            else if (starts(OpB) && n == LengthB)
                Which = 1;
            else
                return Discard();
        }
        Accepted = message;
        return true;
    }
};

} // namespace

// Feeds the same bytes to decoder and model and compares verdict and choice after each one, so a
// difference shows at the byte that causes it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7)
        return 0;
    const bool anyFrame = data[0] & 1;
    const bool oneByteOpcode = data[0] & 2;
    TLinkMessage a, b;
    a.Count = oneByteOpcode ? 1 : 2;
    a.Bytes[0] = data[1];
    a.Bytes[1] = data[2];
    b.Count = 2;
    b.Bytes[0] = data[4];
    b.Bytes[1] = data[5];
    const int lengthA = data[3];
    const int lengthB = data[6];
    // Used for both opcodes: with bit 1 of the rule byte set, B too is compared by its first byte
    // only, although its Count stays 2.
    const size_t opLength = oneByteOpcode ? 1 : 2;

    // Carries on across receives, so each new decoder starts right behind the last accepted frame.
    size_t at = 7;
    while (at < size) {
        // One receive: a fresh decoder, as the link makes for every wait.
        uint8_t which = Untouched;
        FrameDecoder decoder =
            anyFrame ? FrameDecoder::AnyFrame() : FrameDecoder(a, lengthA, b, lengthB, &which);
        TModel model;
        model.AnyFrame = anyFrame;
        model.OpA.assign(a.Bytes, a.Bytes + opLength);
        model.OpB.assign(b.Bytes, b.Bytes + opLength);
        model.LengthA = lengthA;
        model.LengthB = lengthB;

        bool accepted = false;
        while (at < size && !accepted) {
            const uint8_t byte = data[at++];
            accepted = decoder.Feed(byte);
            FUZZ_CHECK(accepted == model.Feed(byte));
            FUZZ_CHECK(which == model.Which);
        }
        if (!accepted)
            break;
        const TLinkMessage& message = decoder.Message();
        // 297 is the 300 collected bytes less two header bytes and the checksum.
        FUZZ_CHECK(message.Count >= 0 && message.Count <= 297);
        FUZZ_CHECK(static_cast<size_t>(message.Count) == model.Accepted.size());
        FUZZ_CHECK(std::equal(model.Accepted.begin(), model.Accepted.end(), message.Bytes));
        // Checked against the input itself, so an error shared by decoder and model would still
        // show.
        if (!anyFrame) {
            const TLinkMessage& expected = which == 0 ? a : b;
            FUZZ_CHECK(which <= 1);
            FUZZ_CHECK(message.Count == (which == 0 ? lengthA : lengthB));
            FUZZ_CHECK(std::memcmp(message.Bytes, expected.Bytes, opLength) == 0);
        }
    }
    return 0;
}
