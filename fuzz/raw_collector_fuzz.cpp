// RawCollector against a plain model of the raw receive.
// Input: option byte (bit 0: checksum), opcode, length, then the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "link/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const bool checksum = data[0] & 1;
    TLinkMessage expected;
    expected.Count = 1;
    expected.Bytes[0] = data[1];
    const int length = data[2];
    // Counts the checksum byte as well: length 4 with a checksum completes at 5 bytes. With length
    // 0 and no checksum the target is 0, which a model that has just taken a byte cannot equal, so
    // nothing is accepted.
    const size_t target = static_cast<size_t>(length) + (checksum ? 1 : 0);

    size_t at = 3;
    while (at < size) {
        // Collector and model start afresh after each accepted message, and the next one begins at
        // the following input byte.
        RawCollector collector(expected, length, checksum);
        std::vector<uint8_t> model;
        bool accepted = false;
        while (at < size && !accepted) {
            const uint8_t byte = data[at++];
            accepted = collector.Feed(byte);

            model.push_back(byte);
            bool modelAccepted = false;
            // Tested before the length, so a wrong first byte is dropped even when the target is
            // 1.
            if (model.size() == 1 && byte != expected.Bytes[0]) {
                model.clear();
            } else if (model.size() == target) {
                unsigned sum = 0;
                for (uint8_t v : model)
                    sum += v;
                // The sum includes the checksum byte: 0x10 0x20 needs 0xD0, making 0x100.
                modelAccepted = !checksum || sum % 256 == 0;
                if (!modelAccepted)
                    model.clear();
            }
            FUZZ_CHECK(accepted == modelAccepted);
        }
        if (!accepted)
            break;
        const TLinkMessage& message = collector.Message();
        FUZZ_CHECK(message.Count == length);
        // The model may hold one byte more, the checksum, which the message leaves out.
        FUZZ_CHECK(std::equal(model.begin(), model.begin() + length, message.Bytes));
        FUZZ_CHECK(length == 0 || message.Bytes[0] == expected.Bytes[0]);
    }
    return 0;
}
