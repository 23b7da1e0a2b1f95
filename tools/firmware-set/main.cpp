// firmware-set: writes the sample firmware set, or makes a set from whole images.
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/StandardStreams.h"
#include "tools/firmware-set/FirmwareSet.h"

namespace {

const char* Usage =
    "usage: firmware-set sample OUTDIR\n"
    "       firmware-set identify SETDIR OUTFILE\n"
    "       firmware-set make --loader L.hex --code C.hex [--boot-loader BL.hex --boot-code "
    "BC.hex]\n"
    "                         --series 0|1 --platform 0|1 --branch 0..4\n"
    "                         --upgrade-type application|boot|dsp|application-boot\n"
    "                         [--boot-version MAJOR.MINOR] [--label TEXT] --out DIR [--force]\n"
    "  For --upgrade-type dsp the code is a DSP object file, stored as it is.\n"
    "  --label names the set for the operator, e.g. a release name.\n"
    "  identify writes the unlabelled identity of a set made without one.\n";

// Requires the whole text to be one decimal number: 12a stops before the a and is refused, as are
// a leading space, a plus sign and a value too large for int. A minus sign is accepted here, so -1
// gets through and is left to the range checks in MakeFirmwareSet.
int Number(std::string_view text, const std::string& option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error(option + " needs a whole number, not \"" + std::string(text) +
                                 "\"");
    return value;
}

TSetRequest ParseMake(int argc, char** argv) {
    TSetRequest request;
    std::set<std::string> seen;
    const std::map<std::string, int> upgradeTypes = {
        {"application", utApplication},
        {"boot", utBoot},
        {"dsp", utDsp},
        {"application-boot", utApplicationBoot},
    };
    // Starts after the program name and the command. When an option is repeated, the last value
    // wins.
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--force") {
            request.Force = true;
            continue;
        }
        if (i + 1 >= argc)
            throw std::runtime_error(option + " needs a value");
        // The next argument is taken as the value whatever it looks like, so --label --force sets
        // the label to --force and does not turn on replacement.
        const std::string value = argv[++i];
        seen.insert(option);
        if (option == "--loader")
            request.Loader = value;
        else if (option == "--code")
            request.Code = value;
        else if (option == "--boot-loader")
            request.BootLoader = value;
        else if (option == "--boot-code")
            request.BootCode = value;
        else if (option == "--series")
            request.Series = Number(value, option);
        else if (option == "--platform")
            request.Platform = Number(value, option);
        else if (option == "--branch")
            request.Branch = Number(value, option);
        else if (option == "--out")
            request.Out = value;
        else if (option == "--label")
            request.Label = value;
        else if (option == "--upgrade-type") {
            const auto it = upgradeTypes.find(value);
            if (it == upgradeTypes.end())
                throw std::runtime_error("--upgrade-type must be application, boot, dsp or "
                                         "application-boot, not \"" +
                                         value + "\"");
            request.UpgradeType = it->second;
        } else if (option == "--boot-version") {
            // Splits at the first dot: 1.13 gives major 1 and minor 13, not a decimal fraction. In
            // 1.2.3 the rest, 2.3, is refused by Number, and so is the empty half of 1. or .5.
            const size_t dot = value.find('.');
            if (dot == std::string::npos)
                throw std::runtime_error("--boot-version needs MAJOR.MINOR, not \"" + value + "\"");
            request.BootMajor = Number(std::string_view(value).substr(0, dot), option);
            request.BootMinor = Number(std::string_view(value).substr(dot + 1), option);
            request.BootVersionGiven = true;
        } else
            throw std::runtime_error("unknown option " + option);
    }
    // These four are checked by presence so that a missing one is reported as missing and not as a
    // range error on its default of -1. The image files and --out are checked by MakeFirmwareSet.
    for (const char* required : {"--series", "--platform", "--branch", "--upgrade-type"})
        if (!seen.count(required))
            throw std::runtime_error(std::string(required) + " is required");
    return request;
}

} // namespace

// Exit status is 0 for success, 1 when a command fails and 2 for wrong usage.
int main(int argc, char** argv) {
    PrepareStandardStreams();
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("firmware-set %s\n", BRANTWICK_VERSION);
        return 0;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        // A wrong number of arguments to sample or identify matches neither test and falls through
        // to the usage text below.
        if (command == "sample" && argc == 3) {
            WriteSampleSet(argv[2]);
            return 0;
        }
        if (command == "identify" && argc == 4) {
            WriteSetIdentity(argv[2], argv[3]);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firmware-set: %s\n", e.what());
        return 1;
    }
    if (command != "make") {
        std::fputs(Usage, stderr);
        return 2;
    }
    // This handler is separate because its message says that nothing was written. The sample
    // command writes directly into its directory and may have written some files before it fails,
    // so it cannot share that message.
    try {
        const TSetRequest request = ParseMake(argc, argv);
        MakeFirmwareSet(request);
        std::printf("firmware set written to %s\n", request.Out.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firmware-set: %s\nNothing was written.\n", e.what());
        return 1;
    }
}
