#pragma once
// Firmware sets written by the tests: images as S-records, cut into parts as
// the embedded sets hold them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "images/FirmwareSetCheck.h"
#include "images/ImageAttributes.h"
#include "tests/support/SRecordWriter.h"

// A recognisable run of bytes, different for every seed.
inline std::vector<uint8_t> ImageData(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 200);
    return bytes;
}

// S2 (loader) or S3 (code) records of 16 data bytes, CR LF, ended by S9, as the
// firmware sets hold them.
inline std::string SRecords(const std::vector<uint8_t>& bytes, bool s3, uint32_t base) {
    return DataRecords(bytes, s3 ? '3' : '2', base) + "S9030000FC\r\n";
}

// Cuts S-record text into `parts` pieces of whole lines.
inline std::vector<std::string> SplitLines(const std::string& text, int parts) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> out(static_cast<size_t>(parts));
    for (size_t i = 0; i < lines.size(); ++i)
        out[i * static_cast<size_t>(parts) / lines.size()] += lines[i];
    return out;
}

// The four images of a test set; the boot ones differ from the application ones.
struct TTestImages {
    std::vector<uint8_t> appLoader = ImageData(300, 0x10);
    std::vector<uint8_t> appCode = ImageData(1000, 0x40);
    std::vector<uint8_t> bootLoader = ImageData(200, 0x70);
    std::vector<uint8_t> bootCode = ImageData(500, 0xA0);
};

// Series 1 on the ARM platform, branch 1: radio type 1, whose erase pause is short.
inline TImageAttributes ShortPauseAttributes(uint8_t upgradeType) {
    TImageAttributes record;
    record.AppLoaderParts = 1;
    record.AppCodeParts = 3;
    record.BootLoaderParts = 1;
    record.BootCodeParts = 1;
    record.BootMajor = 1;
    record.BootMinor = 5;
    record.Series = 1;
    record.Platform = 0;
    record.Branch = 1;
    record.UpgradeType = upgradeType;
    return record;
}

// False when the file could not be written whole.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Writes the identity of the set in `directory` as its files now are.
inline bool WriteTestSetIdentity(const std::string& directory,
                                 const std::string& label = "Test set") {
    const auto store = MakeDirectoryResourceStore(directory);
    return WriteBytes(directory + "/" + std::string(FirmwareIdentityName),
                      FormatFirmwareIdentity(IdentifySet(*store, label)));
}

// The set of `images` with the record and its identity, as files named after
// the resources in `directory`; `missing` names a part left out after the
// identity was made. False when a file could not be written.
inline bool WriteFirmwareSet(const std::string& directory, const TImageAttributes& record,
                             const TTestImages& images, const std::string& missing = {}) {
    const auto attributes = EncodeImageAttributes(record);
    std::vector<std::pair<std::string, std::string>> files = {
        {"RESOURCEATTRIBUTES_", std::string(attributes.begin(), attributes.end())},
        {"LOADER_1", SRecords(images.appLoader, false, 0x2000)},
        {"LOADER_BOOT_1", SRecords(images.bootLoader, false, 0x2000)},
        {"CODE_BOOT_1", SRecords(images.bootCode, true, 0x0)},
    };
    const std::vector<std::string> codeParts =
        SplitLines(SRecords(images.appCode, true, 0x10000), record.AppCodeParts);
    for (int n = 1; n <= record.AppCodeParts; ++n)
        files.emplace_back("CODE_" + std::to_string(n), codeParts[size_t(n - 1)]);
    for (const auto& [name, bytes] : files)
        if (!WriteBytes(directory + "/" + name, bytes))
            return false;
    if (!WriteTestSetIdentity(directory))
        return false;
    if (!missing.empty())
        std::remove((directory + "/" + missing).c_str());
    return true;
}
