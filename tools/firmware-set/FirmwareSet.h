#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/ImageAttributes.h"

// The largest part a set stores: 21,312 lines of a 16-byte S3 record.
constexpr size_t MaxPartBytes = 1022976;

// Why `line` (without its line end) is not an S-record, or nothing when it is one.
std::optional<std::string> SRecordLineFault(std::string_view line);

// Splits S-record text between lines into parts of at most `maxPart` bytes,
// each line with its own line end. Throws std::runtime_error naming the first
// line that is not an S-record.
std::vector<std::string> SplitSRecordImage(const std::string& image, size_t maxPart = MaxPartBytes);

// Splits any bytes into parts of at most `maxPart` bytes; an empty input gives no part.
std::vector<std::string> SplitBinaryImage(const std::string& image, size_t maxPart = MaxPartBytes);

// The deterministic sample set: the four images as whole S-record text.
struct TSampleImages {
    std::string Loader;
    std::string Code;
    std::string BootLoader;
    std::string BootCode;
};
TSampleImages MakeSampleImages();
TImageAttributes SampleAttributes();

// Writes the sample set into `directory`, creating it when needed.
void WriteSampleSet(const std::string& directory);

struct TSetRequest {
    std::string Loader, Code, BootLoader, BootCode; // image files; boot ones may be empty
    int Series = -1, Platform = -1, Branch = -1;
    int UpgradeType = -1;
    int BootMajor = 0, BootMinor = 0;
    bool BootVersionGiven = false;
    std::string Out;
    bool Force = false;
};

// Builds the set in a fresh directory beside `Out` and renames it into place
// only when everything was written. Throws std::runtime_error with a message
// for the operator; nothing is left behind then.
void MakeFirmwareSet(const TSetRequest& request);
