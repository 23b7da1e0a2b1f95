/*
 * Turns a block of version numbers into the rows of heading, key and value that the version panel
 * shows. FormatVersionLines fixes the order of the rows and picks a formatter for each: dotted
 * decimals, hexadecimal bytes for the serial number, or "Not Applicable" where the radio type or a
 * pair of zeros calls for it.
 */
#include "session/VersionText.h"

#include <span>

#include "platform/Hex.h"
#include "session/SessionTexts.h"

namespace {

TOperatorText Dotted(std::span<const uint8_t> numbers) {
    std::string text;
    for (uint8_t number : numbers) {
        // A number never gives an empty string, so only the first goes without a dot: 1, 2, 0
        // becomes "1.2.0".
        if (!text.empty())
            text += '.';
        text += std::to_string(number);
    }
    return Verbatim(text);
}

TOperatorText DottedUnlessZero(std::span<const uint8_t, 2> numbers) {
    // Only two zeros together count as no version: 0, 5 still reads "0.5".
    return numbers[0] == 0 && numbers[1] == 0 ? Text(otNotApplicable) : Dotted(numbers);
}

// Only these radios carry a hardware revision worth showing.
bool HasHardwareRevision(RadioType radioType) {
    return RadioTypeRow(radioType).HardwareRevisionReadable;
}

TOperatorText SerialText(std::span<const uint8_t> bytes) {
    return Verbatim(HexBytes(bytes, hcUpper, "-"));
}

} // namespace

std::vector<TVersionLine> FormatVersionLines(const TVersionBlock& block, RadioType radioType) {
    return {
        {Text(otFileFormatVersion), "fileFormatVersion", Dotted(block.FileFormatVersion)},
        {Text(otDspSoftwareVersion), "dspSoftwareVersion", Dotted(block.DspSoftwareVersion)},
        {Text(otControllerVersion), "controllerVersion", Dotted(block.ControllerVersion)},
        {Text(otHardwareRevision), "hardwareRevision",
         HasHardwareRevision(radioType) ? Dotted(block.HardwareRevision) : Text(otNotApplicable)},
        {Text(otRadioSerialNumber), "serialNumber", SerialText(block.SerialNumber)},
        {Text(otBootLoadVersion), "bootLoadVersion", DottedUnlessZero(block.BootLoadVersion)},
        {Text(otTpxVersion), "tpxVersion", DottedUnlessZero(block.TPXVersion)},
    };
}
