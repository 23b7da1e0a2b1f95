// The identity text a firmware set carries, on arbitrary bytes: whatever it
// holds, the parser keeps only well-formed digests, a label that cannot break
// a line, and what it keeps reads back the same once written out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "images/FirmwareIdentity.h"

namespace {

bool IsDigest(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TFirmwareIdentity identity = ParseFirmwareIdentity(text);

    FUZZ_CHECK(identity.Label.size() <= FirmwareLabelMaxBytes);
    for (const char c : identity.Label)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    FUZZ_CHECK(identity.SetSha256.empty() || IsDigest(identity.SetSha256));
    for (const TImageDigest& image : identity.Images) {
        FUZZ_CHECK(IsDigest(image.Sha256));
        FUZZ_CHECK(!image.Image.empty());
    }

    const TFirmwareIdentity again = ParseFirmwareIdentity(FormatFirmwareIdentity(identity));
    FUZZ_CHECK(again.Malformed.empty());
    FUZZ_CHECK(again.Label == identity.Label);
    FUZZ_CHECK(again.SetSha256 == identity.SetSha256);
    FUZZ_CHECK(again.Images.size() == identity.Images.size());
    for (size_t i = 0; i < again.Images.size(); ++i) {
        FUZZ_CHECK(again.Images[i].Image == identity.Images[i].Image);
        FUZZ_CHECK(again.Images[i].Sha256 == identity.Images[i].Sha256);
    }
    return 0;
}
