/*
 * Checks S-record images, cuts them into numbered parts and writes the parts, an attributes record
 * and an identity file as one set directory. SplitSRecordImage passes each line through
 * SRecordLineFault and then DownloadLineFault, which relies on the first having accepted it.
 * MakeFirmwareSet splits its inputs in memory, fills a staging directory beside the target and
 * renames it into place, through ReplaceDirectory when the target exists. WriteSampleSet uses the
 * same helpers on generated images but writes straight into its directory. The arrays that pair
 * images with SetLayout depend on one order: loader, code, boot loader, boot code.
 */
#include "tools/firmware-set/FirmwareSet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "download/SRecord.h"
#include "images/SetLayout.h"
#include "platform/Hex.h"

namespace fs = std::filesystem;

namespace {

// Address bytes by record type; S4 has no meaning and is refused.
int AddressBytes(char type) {
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        // The negative result doubles as the type check in SRecordLineFault, so it must stay
        // distinct from any real width.
        return -1;
    }
}

// One record with its CR LF; `address` holds the address bytes, most significant first.
std::string Record(char type, const std::vector<uint8_t>& address, const uint8_t* data,
                   size_t count) {
    // The count covers address, data and checksum: an S3 record with 16 data bytes has 4 + 16 + 1
    // = 21, written as 15. It has to fit in one byte.
    const unsigned byteCount = static_cast<unsigned>(address.size() + count + 1);
    unsigned sum = byteCount;
    std::string line = "S";
    line += type;
    line += HexByte(static_cast<uint8_t>(byteCount));
    for (uint8_t b : address) {
        line += HexByte(b);
        sum += b;
    }
    for (size_t i = 0; i < count; ++i) {
        line += HexByte(data[i]);
        sum += data[i];
    }
    // The checksum is the complement of the low byte of the sum, so count, address, data and
    // checksum add up to FF in their low byte. The sample end record sums to 04 and gets FB.
    line += HexByte(static_cast<uint8_t>(~sum));
    line += "\r\n";
    return line;
}

// Shifts out the most significant byte first: 0x020000 in 3 bytes gives 02, 00, 00. Bits above the
// requested width are dropped.
std::vector<uint8_t> AddressOf(uint32_t address, int bytes) {
    std::vector<uint8_t> out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(address >> (8 * i)));
    return out;
}

// splitmix64: the same bytes on every host and library, unlike std distributions.
struct TSplitMix {
    // Holds the seed at first and advances before each output, so equal seeds give equal
    // sequences.
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Data records of 16 bytes from `start` on, contiguous, the last one shorter
// when `dataBytes` is not a multiple of 16, then the end record. The end record
// carries a 24-bit zero address (byte count 04), 14 bytes with its line end.
std::string SampleImage(char type, uint32_t start, size_t dataBytes, uint64_t seed) {
    const int addressBytes = AddressBytes(type);
    TSplitMix random{seed};
    std::string text;
    // A full record takes 8 + 2 * addressBytes + 32 characters, so this reserves slightly more
    // than needed. The extra 64 cover a short last record and the end record.
    text.reserve(dataBytes / 16 * (12 + 2 * addressBytes + 32) + 64);
    uint8_t data[16];
    for (size_t done = 0; done < dataBytes;) {
        const size_t count = std::min<size_t>(16, dataBytes - done);
        for (size_t i = 0; i < count; i += 8) {
            // One 64-bit value fills eight bytes, lowest byte first. Shifting rather than copying
            // memory keeps the bytes independent of the host's byte order. A last record of 4
            // bytes uses the low half of one value and drops the rest.
            const uint64_t bits = random.Next();
            for (size_t k = 0; k < 8 && i + k < count; ++k)
                data[i + k] = static_cast<uint8_t>(bits >> (8 * k));
        }
        text +=
            Record(type, AddressOf(start + static_cast<uint32_t>(done), addressBytes), data, count);
        done += count;
    }
    text += Record('9', AddressOf(0, 3), nullptr, 0);
    return text;
}

std::string ReadWholeFile(const std::string& path, const char* what) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw std::runtime_error(std::string(what) + " " + path + ": no such file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A failed open shows up here on `in`. An empty file does not: inserting nothing sets the fail
    // bit on `content` only, so the result is an empty string and the caller decides whether that
    // is allowed.
    if (!in || in.bad())
        throw std::runtime_error(std::string(what) + " " + path + ": cannot be read");
    return content.str();
}

void WriteWholeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffered bytes, so a write that fails only at this point, such as on a
    // full disk, is still seen by the test below. Left to the destructor, it would be lost.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

void WriteParts(const fs::path& directory, const TSetImageLayout& image,
                const std::vector<std::string>& parts) {
    // File numbers start at 1 while the vector starts at 0. An image without parts writes no file,
    // which is how absent boot images are handled.
    for (size_t n = 0; n < parts.size(); ++n)
        WriteWholeFile(directory / SetPartName(image, static_cast<int>(n + 1)), parts[n]);
}

void WriteAttributes(const fs::path& directory, const TImageAttributes& record) {
    const auto bytes = EncodeImageAttributes(record);
    WriteWholeFile(directory / "RESOURCEATTRIBUTES_", std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> SplitImageFile(const std::string& path, const char* what,
                                        TImageReader reader = irFlash) {
    // Read outside the try block because ReadWholeFile already puts the role and path in its
    // message; the handler below adds them to the splitter's messages, which know only line
    // numbers.
    const std::string image = ReadWholeFile(path, what);
    try {
        return SplitSRecordImage(image, MaxPartBytes, reader);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(what) + " " + path + ": " + e.what());
    }
}

void WriteIdentity(const fs::path& directory, const std::string& label) {
    // The identity is taken from a store over the directory itself, so the parts and attributes
    // have to be written before this runs.
    const auto store = MakeDirectoryResourceStore(directory.string());
    WriteWholeFile(directory / std::string(FirmwareIdentityName),
                   FormatFirmwareIdentity(IdentifySet(*store, label)));
}

// Whole, shortest UTF-8 sequences of Unicode scalar values.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length. 80 to BF are continuation bytes, C0 and C1 could only
        // start overlong forms, and F5 and above would exceed U+10FFFF, so all of these give 0.
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF5 ? 4
                                            : 0;
        // Refusing a sequence cut off by the end of the text here keeps the reads of text[i + k]
        // in bounds.
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead: 1F, 0F or 07 for lengths 2, 3 and 4. E2 82
        // AC starts with 2, becomes 82 and then 20AC as each continuation byte adds six bits.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong three- and four-byte forms, values past U+10FFFF and UTF-16 surrogates pass the
        // bit pattern tests and are caught only by value. Two-byte forms need no test, as leads
        // below C2 are already refused.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Both bounds are allowed. The -1 defaults in TSetRequest lie below the ranges used here, so a
// field that was never set is refused too.
void CheckRange(const char* name, int value, int low, int high) {
    if (value < low || value > high)
        throw std::runtime_error(std::string(name) + " must be " + std::to_string(low) + " to " +
                                 std::to_string(high));
}

} // namespace

// The tests build on each other: once all characters after the type are known to be hexadecimal,
// the later steps can use digit values without checking for a negative one. Messages count
// characters from 1.
std::optional<std::string> SRecordLineFault(std::string_view line) {
    if (line.size() < 2 || line[0] != 'S' || AddressBytes(line[1]) < 0)
        return "does not begin with an S-record type (S0 to S3, S5 to S9)";
    for (size_t i = 2; i < line.size(); ++i)
        if (HexDigitValue(line[i]) < 0)
            return "character " + std::to_string(i + 1) + " is not a hexadecimal digit";
    if (line.size() < 4)
        return "has no byte count";
    const int count = HexDigitValue(line[2]) * 16 + HexDigitValue(line[3]);
    // The count gives the exact length: an S1 record with 16 data bytes has count 19 and 4 + 38 =
    // 42 characters. Equality also makes the length even, so the checksum loop below always has a
    // full pair to read.
    if (line.size() != 4 + 2 * static_cast<size_t>(count))
        return "byte count " + std::to_string(count) + " needs " + std::to_string(4 + 2 * count) +
               " characters, the line has " + std::to_string(line.size());
    // The count has to cover at least the address and checksum, 3 for S1 and 5 for S3.
    // DownloadLineFault relies on this for a data size that is not negative.
    if (count < AddressBytes(line[1]) + 1)
        return "byte count " + std::to_string(count) + " is too small for its address";
    unsigned sum = 0;
    for (size_t i = 2; i < line.size(); i += 2)
        sum += static_cast<unsigned>(HexDigitValue(line[i]) * 16 + HexDigitValue(line[i + 1]));
    // The sum includes the checksum itself, so a correct record ends in FF. For S9030000FC it is
    // 03 + 00 + 00 + FC = FF.
    if ((sum & 0xFF) != 0xFF)
        return "record checksum does not match";
    return std::nullopt;
}

std::optional<std::string> DownloadLineFault(std::string_view line, size_t lineEndChars,
                                             TImageReader reader, bool afterEnd) {
    const char type = line[1];
    const int byteCount = HexDigitValue(line[2]) * 16 + HexDigitValue(line[3]);
    // What remains after the address and checksum; an S3 record with count 21 holds 21 - 4 - 1 =
    // 16 data bytes. The number is used only for S1 to S3.
    const int dataBytes = byteCount - AddressBytes(type) - 1;
    const bool dataRecord = type == '1' || type == '2' || type == '3';
    const std::string name = std::string("an S") + type + " record";
    // The limit applies to the line with its line end, so the same record may fit with LF and be
    // one character too long with CR LF.
    const size_t chars = line.size() + lineEndChars;
    if (chars > static_cast<size_t>(MaxLineChars)) {
        std::string fault = std::to_string(chars) +
                            " characters with its line end are too long for the download, "
                            "which reads lines of at most " +
                            std::to_string(MaxLineChars);
        if (dataRecord)
            fault += " (" + name + " carries at most " +
                     std::to_string(MaxRecordDataBytes(static_cast<TRecordKind>(type - '1'),
                                                       static_cast<int>(lineEndChars))) +
                     " data bytes, this one " + std::to_string(dataBytes) + ")";
        return fault;
    }
    // Only data is refused after an end record; further header, count or end records pass this
    // test.
    if (dataRecord && afterEnd)
        return std::string("data after the end record, which the download never sends");
    // objcopy ends each section with such a record, and its --gap-fill and
    // --pad-to add the pad byte as a record of its own; srec_cat pads in place.
    if (dataRecord && dataBytes % 2 != 0)
        return name + " of " + std::to_string(dataBytes) +
               " data bytes: the download sends 16-bit words and needs an even count. Pad the "
               "image with 0xFF to whole words, e.g. srec_cat IMAGE -fill 0xFF -within IMAGE "
               "-range-padding 2 -o PADDED (package srecord)";
    // The DSP loader path reads every line but S9 with the S3 layout, as byte
    // count - 5 data bytes from column 12: S1 and S2 data would be cut or
    // shifted, and any other line with a larger count sent as data.
    if (reader == irDspLoader &&
        (type == '1' || type == '2' || (type != '3' && type != '9' && byteCount > 5)))
        return name + " in a DSP loader, which the DSP download reads as an S3 record and "
                      "would send wrongly";
    return std::nullopt;
}

// Fills each part with as many whole lines as fit, copying them unchanged, so the parts joined in
// order give the image back. Any refused line throws, and no partial result is returned.
std::vector<std::string> SplitSRecordImage(const std::string& image, size_t maxPart,
                                           TImageReader reader) {
    std::vector<std::string> parts;
    std::string current;
    size_t lineNumber = 0;
    bool ended = false;
    for (size_t at = 0; at < image.size();) {
        size_t end = image.find('\n', at);
        // `end` lies one past the newline, so the line end stays with its line. A last line
        // without a newline runs to the end of the image.
        end = end == std::string::npos ? image.size() : end + 1;
        const std::string_view line(image.data() + at, end - at);
        ++lineNumber;
        std::string_view content = line;
        if (!content.empty() && content.back() == '\n')
            content.remove_suffix(1);
        // Handles CR LF, LF and a missing line end alike, leaving a line end of 2, 1 or 0
        // characters to be counted. A blank line becomes empty content and is refused as no
        // S-record.
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        if (auto fault = SRecordLineFault(content))
            throw std::runtime_error("line " + std::to_string(lineNumber) +
                                     " is not an S-record: " + *fault);
        if (auto fault = DownloadLineFault(content, line.size() - content.size(), reader, ended))
            throw std::runtime_error("line " + std::to_string(lineNumber) +
                                     " cannot be sent whole: " + *fault);
        // Updated after the line's own check, so it describes only the lines before it. Once set
        // it stays set.
        ended = ended || content[1] == '7' || content[1] == '8' || content[1] == '9';
        // A line that would overflow opens the next part: with the default limit, 21,312 lines of
        // 48 bytes give exactly 1,022,976, and the next line starts a new part. The empty test
        // prevents an empty part when one line alone exceeds the limit. Clearing after the move
        // gives `current` a known state again.
        if (!current.empty() && current.size() + line.size() > maxPart)
            parts.push_back(std::move(current)), current.clear();
        current += line;
        at = end;
    }
    if (lineNumber == 0)
        throw std::runtime_error("holds no S-records");
    // At least one line was read, so this last part is never empty.
    parts.push_back(std::move(current));
    return parts;
}

// Cuts at fixed offsets without regard to content; the last part takes the remainder. With the
// default limit, 2,000,000 bytes become 1,022,976 and 977,024. `maxPart` must be above zero for
// the loop to advance.
std::vector<std::string> SplitBinaryImage(const std::string& image, size_t maxPart) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < image.size(); at += maxPart)
        parts.push_back(image.substr(at, maxPart));
    return parts;
}

bool IsSetFileName(std::string_view name) {
    if (name == "RESOURCEATTRIBUTES_" || name == FirmwareIdentityName)
        return true;
    for (const TSetImageLayout& image : SetLayout) {
        const std::string prefix = std::string(image.PartBase) + "_";
        if (!name.starts_with(prefix))
            continue;
        const std::string_view number = name.substr(prefix.size());
        // Only plain decimal numbers without a leading zero count, so CODE_1 matches and CODE_01
        // does not. CODE_BOOT_1 also begins with CODE_, but the rest is not a number, so the loop
        // goes on to the longer prefix.
        if (!number.empty() && number[0] != '0' &&
            number.find_first_not_of("0123456789") == std::string_view::npos)
            return true;
    }
    return false;
}

// Guards the removal of an old set: one foreign entry, even a subdirectory, is enough to refuse.
// An identity file is not required, so a set made before it existed is still accepted.
std::optional<std::string> NotAFirmwareSet(const fs::path& directory) {
    bool hasRecord = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // The entry's own status is tested without following links, so a symbolic link is refused
        // even when it has a set file's name and points to a regular file.
        if (!fs::is_regular_file(entry.symlink_status()) || !IsSetFileName(name))
            return directory.string() + " holds " + name + ", which is not a set file";
        hasRecord = hasRecord || name == "RESOURCEATTRIBUTES_";
    }
    if (!hasRecord)
        return directory.string() + " holds no RESOURCEATTRIBUTES_";
    return std::nullopt;
}

void ReplaceDirectory(const fs::path& staged, const fs::path& target, const TRenameFn& rename) {
    // An empty directory to rename the old one onto, so the name is ours alone.
    std::string pattern = (target.parent_path() / ".firmware-set-old-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so `pattern` holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a directory in " + target.parent_path().string() +
                                 ": " + std::strerror(errno));
    const fs::path aside(pattern);
    std::error_code error;
    try {
        rename(target, aside);
    } catch (...) {
        // The old target has not moved yet, so only the empty placeholder has to go. The error
        // code overload keeps a failed removal from replacing the exception being rethrown.
        fs::remove(aside, error);
        throw;
    }
    try {
        rename(staged, target);
    } catch (const std::exception& e) {
        // The way back uses fs::rename directly, not the `rename` passed in. If it fails too, the
        // message names the directory that still holds the old set, as that is then its only
        // place.
        fs::rename(aside, target, error);
        if (error)
            throw std::runtime_error(std::string(e.what()) + "; the old set is kept in " +
                                     aside.string());
        throw;
    }
    // The new set is already in place, so a failure to delete the old one is not reported as a
    // failed replacement.
    fs::remove_all(aside, error);
}

TSampleImages MakeSampleImages() {
    TSampleImages images;
    // Record counts give the part layout of a real nine-part set: 21,312 code
    // records fill a part exactly.
    images.Loader = SampleImage('2', 0x020000, 8049 * 16, 0x4C4F41444552ull);
    images.Code = SampleImage('3', 0x00100000, (8 * 21312 + 9765) * size_t{16}, 0x434F4445ull);
    // The 4 extra bytes give this image, like the boot code below, a short last data record. Four
    // is even, as DownloadLineFault demands.
    images.BootLoader = SampleImage('2', 0x020000, 7981 * 16 + 4, 0x424C4F4144ull);
    images.BootCode = SampleImage('3', 0x00010000, 8169 * 16 + 4, 0x42434F4445ull);
    return images;
}

// The part counts are fixed here and not computed from the images, so they must follow any change
// to the sizes in MakeSampleImages or to MaxPartBytes.
TImageAttributes SampleAttributes() {
    TImageAttributes record;
    record.AppLoaderParts = 1;
    record.AppCodeParts = 9;
    record.BootLoaderParts = 1;
    record.BootCodeParts = 1;
    record.BootMajor = 1;
    record.BootMinor = 13;
    record.Series = 0;
    record.Platform = 1;
    record.Branch = 1;
    record.UpgradeType = utApplicationBoot;
    return record;
}

// Files already in the directory are overwritten when their names match and otherwise left there;
// there is no staging as in MakeFirmwareSet.
void WriteSampleSet(const std::string& directory) {
    fs::create_directories(directory);
    const TSampleImages images = MakeSampleImages();
    const fs::path dir(directory);
    const std::string* wholeImages[] = {&images.Loader, &images.Code, &images.BootLoader,
                                        &images.BootCode};
    for (size_t i = 0; i < std::size(SetLayout); ++i)
        WriteParts(dir, SetLayout[i], SplitSRecordImage(*wholeImages[i]));
    WriteAttributes(dir, SampleAttributes());
    WriteIdentity(dir, std::string(SampleLabel));
}

std::optional<std::string> LabelFault(std::string_view label) {
    // The limit counts bytes, not characters, so accented letters use up more of it. An empty
    // label passes every test.
    if (label.size() > FirmwareLabelMaxBytes)
        return "--label is " + std::to_string(label.size()) + " bytes long; at most " +
               std::to_string(FirmwareLabelMaxBytes) + " fit";
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and be taken for control characters.
    for (const char c : label)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::string("--label may not hold control characters such as tabs or line "
                               "ends");
    // The window, the log and the package's changelog all show it as UTF-8.
    if (!IsUtf8(label))
        return std::string("--label is not UTF-8 text");
    return std::nullopt;
}

void WriteSetIdentity(const std::string& setDirectory, const std::string& outFile) {
    const auto store = MakeDirectoryResourceStore(setDirectory);
    // Built before any directory is created, so a set that cannot be identified leaves no trace at
    // the output path.
    const std::string text = FormatFirmwareIdentity(IdentifySet(*store));
    const fs::path out(outFile);
    // A bare file name has no parent path, and there is then nothing to create.
    if (out.has_parent_path())
        fs::create_directories(out.parent_path());
    WriteWholeFile(out, text);
}

// Works in three stages: check the options and target, read and split all images, then write. An
// error in the first two leaves the disk untouched, and one in the third is cleaned up by the
// handler at the end.
void MakeFirmwareSet(const TSetRequest& request) {
    CheckRange("--series", request.Series, 0, 1);
    CheckRange("--platform", request.Platform, 0, 1);
    CheckRange("--branch", request.Branch, 0, 4);
    CheckRange("--upgrade-type", request.UpgradeType, utApplication, utApplicationBoot);
    // The radio reports its boot version in two bytes; a larger value never matches.
    CheckRange("the boot major version", request.BootMajor, 0, 255);
    CheckRange("the boot minor version", request.BootMinor, 0, 255);
    if (request.Loader.empty() || request.Code.empty())
        throw std::runtime_error("--loader and --code are required");
    if (request.Out.empty())
        throw std::runtime_error("--out is required");
    if (auto fault = LabelFault(request.Label))
        throw std::runtime_error(*fault);
    const bool combined = request.UpgradeType == utApplicationBoot;
    const bool hasBoot = !request.BootLoader.empty() || !request.BootCode.empty();
    if (combined && (request.BootLoader.empty() || request.BootCode.empty()))
        throw std::runtime_error(
            "--upgrade-type application-boot needs --boot-loader and --boot-code");
    if (!combined && hasBoot)
        throw std::runtime_error(
            "--boot-loader and --boot-code belong only to --upgrade-type application-boot");
    const bool bootUpdate = combined || request.UpgradeType == utBoot;
    if (bootUpdate && !request.BootVersionGiven)
        throw std::runtime_error("a boot update needs --boot-version MAJOR.MINOR");

    fs::path out = fs::absolute(request.Out).lexically_normal();
    // A path with a trailing slash, such as sets/new/, has an empty file name; its parent path is
    // sets/new, the directory meant. Without this step `parent` below would be the target itself.
    if (!out.has_filename())
        out = out.parent_path();
    std::error_code error;
    if (fs::exists(out, error)) {
        if (!fs::is_directory(out, error))
            throw std::runtime_error(out.string() + " exists and is not a directory");
        // An empty directory may be replaced without Force, since nothing in it can be lost.
        if (!fs::is_empty(out, error)) {
            if (!request.Force)
                throw std::runtime_error(out.string() +
                                         " is not empty (use --force to replace it)");
            if (auto reason = NotAFirmwareSet(out))
                throw std::runtime_error("--force replaces only a firmware set: " + *reason);
        }
    }
    // The parent must exist already because the staging directory is made in it. Being siblings
    // lets staging and target be swapped by a rename, which does not work across file systems.
    const fs::path parent = out.parent_path();
    if (!fs::is_directory(parent, error))
        throw std::runtime_error("the directory " + parent.string() + " does not exist");

    // Everything is read and checked before anything is written.
    const auto loader = SplitImageFile(request.Loader, "loader image",
                                       request.UpgradeType == utDsp ? irDspLoader : irFlash);
    std::vector<std::string> code;
    // A DSP object file is not S-record text, so it is cut by size alone and skips the line
    // checks.
    if (request.UpgradeType == utDsp) {
        code = SplitBinaryImage(ReadWholeFile(request.Code, "code object file"));
        // SplitBinaryImage returns no parts for an empty file, whereas SplitSRecordImage throws by
        // itself, so only this branch needs the test.
        if (code.empty())
            throw std::runtime_error("code object file " + request.Code + " is empty");
    } else {
        code = SplitImageFile(request.Code, "code image");
    }
    // Both stay empty unless the upgrade is combined, which gives part counts of 0 in the record
    // and no boot files in the set.
    std::vector<std::string> bootLoader, bootCode;
    if (combined) {
        bootLoader = SplitImageFile(request.BootLoader, "boot loader image");
        bootCode = SplitImageFile(request.BootCode, "boot code image");
    }

    TImageAttributes record;
    record.AppLoaderParts = static_cast<int32_t>(loader.size());
    record.AppCodeParts = static_cast<int32_t>(code.size());
    record.BootLoaderParts = static_cast<int32_t>(bootLoader.size());
    record.BootCodeParts = static_cast<int32_t>(bootCode.size());
    record.BootMajor = static_cast<uint32_t>(request.BootMajor);
    record.BootMinor = static_cast<uint32_t>(request.BootMinor);
    record.Series = static_cast<uint8_t>(request.Series);
    record.Platform = static_cast<uint8_t>(request.Platform);
    record.Branch = static_cast<uint8_t>(request.Branch);
    record.UpgradeType = static_cast<uint8_t>(request.UpgradeType);

    std::string pattern = (parent / ".firmware-set-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a directory in " + parent.string() + ": " +
                                 std::strerror(errno));
    const fs::path staging(pattern);
    try {
        const std::vector<std::string>* partsOf[] = {&loader, &code, &bootLoader, &bootCode};
        for (size_t i = 0; i < std::size(SetLayout); ++i)
            WriteParts(staging, SetLayout[i], *partsOf[i]);
        WriteAttributes(staging, record);
        WriteIdentity(staging, request.Label);
        // mkdtemp creates the directory with access for its owner only. The rename keeps that
        // mode, so it is widened here to let other users read the finished set.
        fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        if (fs::exists(out))
            ReplaceDirectory(staging, out);
        else
            fs::rename(staging, out);
    } catch (const std::exception& e) {
        // ReplaceDirectory leaves the staged directory to its caller on failure, so it is removed
        // here along with anything half written.
        fs::remove_all(staging, error);
        throw std::runtime_error(std::string("cannot write the set: ") + e.what());
    }
}
