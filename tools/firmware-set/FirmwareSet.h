#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/FirmwareIdentity.h"
#include "images/FirmwareSetCheck.h"
#include "images/ImageAttributes.h"
#include "platform/ResourceStore.h"

// The largest part a set stores: 21,312 lines of a 16-byte S3 record.
constexpr size_t MaxPartBytes = 1022976;

// Why `line` (without its line end) is not an S-record, or nothing when it is one.
std::optional<std::string> SRecordLineFault(std::string_view line);

// The download that reads an S-record image: the flash download for the loader
// and code of every set but DSP, the DSP download's loader path for a DSP set's loader.
enum TImageReader : int32_t { irFlash = 0, irDspLoader = 1 };

// Why the record `line` (valid, without its line end of `lineEndChars`) would
// not reach the radio whole through `reader`, or nothing. `afterEnd`: an
// S7/S8/S9 line came before it.
std::optional<std::string> DownloadLineFault(std::string_view line, size_t lineEndChars,
                                             TImageReader reader, bool afterEnd);

// Splits S-record text between lines into parts of at most `maxPart` bytes,
// each line with its own line end. Throws std::runtime_error naming the first
// line that is not an S-record or that `reader` cannot carry whole.
std::vector<std::string> SplitSRecordImage(const std::string& image, size_t maxPart = MaxPartBytes,
                                           TImageReader reader = irFlash);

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

inline constexpr std::string_view SampleLabel = "Sample set 2026.12";

// Writes the sample set, labelled SampleLabel, into `directory`, creating it
// when needed.
void WriteSampleSet(const std::string& directory);

// Why `label` cannot name a set (a control character, not UTF-8, or longer than
// FirmwareLabelMaxBytes), or nothing.
std::optional<std::string> LabelFault(std::string_view label);

// Writes the unlabelled identity of the set directory `setDirectory` to
// `outFile`, for a set made before sets carried one.
void WriteSetIdentity(const std::string& setDirectory, const std::string& outFile);

struct TSetRequest {
    std::string Loader, Code, BootLoader, BootCode; // image files; boot ones may be empty
    int Series = -1, Platform = -1, Branch = -1;
    int UpgradeType = -1;
    int BootMajor = 0, BootMinor = 0;
    bool BootVersionGiven = false;
    std::string Label; // empty: none
    std::string Out;
    bool Force = false;
};

// A name the tool writes into a set: RESOURCEATTRIBUTES_, FIRMWAREIDENTITY_,
// or LOADER_, CODE_, LOADER_BOOT_ or CODE_BOOT_ with a part number from 1.
bool IsSetFileName(std::string_view name);

// Why the non-empty `directory` is not a firmware set that --force may replace
// (no attributes record, or an entry that is not a set file), or nothing.
std::optional<std::string> NotAFirmwareSet(const std::filesystem::path& directory);

using TRenameFn =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
// Puts the directory `staged` in place of `target`: the old target is renamed
// aside, `staged` renamed in, then the old one removed. On a failure the old
// target is put back and the error thrown; `staged` is then left to the caller.
void ReplaceDirectory(
    const std::filesystem::path& staged, const std::filesystem::path& target,
    const TRenameFn& rename = [](const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
        std::filesystem::rename(from, to);
    });

// Builds the set in a fresh directory beside `Out` and renames it into place
// only when everything was written; with Force an existing set at `Out` is
// replaced, and anything else there refused. Throws std::runtime_error with a
// message for the operator; nothing is left behind then and `Out` is as it was.
void MakeFirmwareSet(const TSetRequest& request);
