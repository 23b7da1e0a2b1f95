/*
 * Converts the firmware set's attributes record between its stored bytes and a struct, puts its
 * index bytes into words, and condenses radio types into one number. Loading finds the resource,
 * cuts it to the record's length and decodes it field by field at fixed offsets; encoding writes
 * the same offsets back. The text functions return operator texts, and the name functions compose
 * those same texts into strings. Two separate mappings yield a radio type, one from the record and
 * one from the version a radio reports, and their numbers are meant to be compared with each
 * other.
 */
#include "images/ImageAttributes.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "images/ImageTexts.h"

namespace {

// What a radio of an unknown series reports: never UnknownRadioType, so that
// a record of an unknown series matches no radio at all.
constexpr RadioType ReportedUnknownRadioType = 0xFF;
static_assert(ReportedUnknownRadioType != UnknownRadioType);

// The record's bytes index these tables directly, so an entry's position is part of the stored
// format: a new name goes at the end.
constexpr const char* SeriesNames[] = {"8200", "8400"};
constexpr const char* PlatformNames[] = {"ARM", "Power PC"};
constexpr const char* BranchNames[] = {"", "NonTPX", "TPX", "VQM", "Z"};
// Words, unlike the names above: the operator reads them in his language.
constexpr TTextId UpgradeTypeNames[] = {otUpgradeApplication, otUpgradeBoot, otUpgradeDsp,
                                        otUpgradeApplicationBoot};

TOperatorText Unknown(uint8_t index) {
    return Text(otUnknownIndex, {std::to_string(index)});
}

// N comes from the array itself, so the bound follows the table: series 1 gives "8400", series 2
// gives "Unknown (2)".
template <size_t N> TOperatorText NameAt(const char* const (&table)[N], uint8_t index) {
    return index < N ? Verbatim(table[index]) : Unknown(index);
}

// Bytes beyond the end of `bytes` read as zero, so a short record keeps its
// remaining fields at zero.
uint32_t Little32(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t value = 0;
    // Bytes 10 27 00 00 (hex) give 0x2710, which is 10000. The cast comes before the shift because
    // a byte would otherwise promote to int, and shifting by 24 could reach its sign bit.
    for (size_t i = 0; i < 4; ++i)
        if (offset + i < bytes.size())
            value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

uint8_t ByteAt(std::span<const uint8_t> bytes, size_t offset) {
    return offset < bytes.size() ? bytes[offset] : 0;
}

void PutLittle32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Assembling each field from its offset keeps the result independent of the host's byte order. The
// offsets must match those in EncodeImageAttributes.
TImageAttributes DecodeImageAttributes(std::span<const uint8_t> bytes) {
    TImageAttributes record;
    record.AppLoaderParts = static_cast<int32_t>(Little32(bytes, 0));
    record.AppCodeParts = static_cast<int32_t>(Little32(bytes, 4));
    record.BootLoaderParts = static_cast<int32_t>(Little32(bytes, 8));
    record.BootCodeParts = static_cast<int32_t>(Little32(bytes, 12));
    record.BootMajor = Little32(bytes, 16);
    record.BootMinor = Little32(bytes, 20);
    record.Series = ByteAt(bytes, 24);
    record.Platform = ByteAt(bytes, 25);
    record.Branch = ByteAt(bytes, 26);
    record.UpgradeType = ByteAt(bytes, 27);
    return record;
}

// A negative count survives the round trip: -1 is written as four FF bytes and decodes to -1
// again.
std::array<uint8_t, ImageAttributesSize> EncodeImageAttributes(const TImageAttributes& record) {
    std::array<uint8_t, ImageAttributesSize> out{};
    PutLittle32(&out[0], static_cast<uint32_t>(record.AppLoaderParts));
    PutLittle32(&out[4], static_cast<uint32_t>(record.AppCodeParts));
    PutLittle32(&out[8], static_cast<uint32_t>(record.BootLoaderParts));
    PutLittle32(&out[12], static_cast<uint32_t>(record.BootCodeParts));
    PutLittle32(&out[16], record.BootMajor);
    PutLittle32(&out[20], record.BootMinor);
    out[24] = record.Series;
    out[25] = record.Platform;
    out[26] = record.Branch;
    out[27] = record.UpgradeType;
    return out;
}

// Callers must go by the return value, since an all-zero record looks like a real one: series 0,
// upgrade type application. A resource shorter than the record still counts as loaded, with its
// remaining fields zero.
bool LoadImageAttributes(TResourceStore& store, TImageAttributes& record) {
    record = TImageAttributes{};
    try {
        const auto resource = store.Find(ImageAttributesResource, "TEXT");
        if (!resource.found)
            return false;
        // Anything past the 28 bytes is not part of the record.
        record = DecodeImageAttributes(
            resource.data.first(std::min<size_t>(resource.data.size(), ImageAttributesSize)));
        return true;
    } catch (const std::exception&) {
        record = TImageAttributes{};
        return false;
    }
}

TOperatorText SeriesText(uint8_t index) {
    return NameAt(SeriesNames, index);
}
TOperatorText PlatformText(uint8_t index) {
    return NameAt(PlatformNames, index);
}
TOperatorText BranchText(uint8_t index) {
    return NameAt(BranchNames, index);
}
TOperatorText UpgradeTypeText(uint8_t index) {
    return index < std::size(UpgradeTypeNames) ? Text(UpgradeTypeNames[index]) : Unknown(index);
}

std::string SeriesName(uint8_t index) {
    return ComposeText(SeriesText(index));
}
std::string PlatformName(uint8_t index) {
    return ComposeText(PlatformText(index));
}
std::string BranchName(uint8_t index) {
    return ComposeText(BranchText(index));
}
std::string UpgradeTypeName(uint8_t index) {
    return ComposeText(UpgradeTypeText(index));
}

// The platform matters only for series 1. Branch 4 there gives type 7, or type 1 when the platform
// is ARM; in series 0 it gives type 6 either way.
RadioType IntendedRadioType(uint8_t series, uint8_t branch, bool platformIsArm) {
    if (series == 0)
        return branch == 4 ? Series0Branch4RadioType : Series0RadioType;
    if (series == 1) {
        // The platform wins over the branch: an ARM radio of branch 4 is still ARM.
        if (platformIsArm)
            return Series1ArmRadioType;
        return branch == 4 ? Series1Branch4RadioType : Series1RadioType;
    }
    return UnknownRadioType;
}

// For series 1 the minor version decides only under major 1: 1.8 gives type 1, 1.9 gives type 5.
RadioType ReportedRadioType(uint8_t series, int major, int minor) {
    if (series == 0)
        return major == 4 ? Series0Branch4RadioType : Series0RadioType;
    if (series == 1) {
        // Tested before the range below, which would otherwise take major 4 as well.
        if (major == 4)
            return Series1Branch4RadioType;
        if (major >= 2)
            return Series1RadioType;
        if (major == 1)
            return minor >= 9 ? Series1RadioType : Series1ArmRadioType;
        if (major == 0)
            return Series1ArmRadioType;
        // The radio's bytes are 0 to 255; a negative major has no row.
        return ReportedUnknownRadioType;
    }
    return ReportedUnknownRadioType;
}
