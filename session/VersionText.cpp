/*
 * Turns the version block read from a radio into display lines, each with an operator's label, a
 * fixed key and a value. Numbers become dotted decimals and the serial number dashed hex; a zero
 * boot or TPX version, or a hardware revision the radio type does not offer, becomes the
 * not-applicable text.
 */
#include "session/VersionText.h"

#include <span>

#include "platform/Hex.h"

namespace {

const std::string NotApplicable = SourceText(otNotApplicable);

std::string Dotted(std::span<const uint8_t> numbers) {
    std::string text;
    for (uint8_t number : numbers) {
        // No dot leads the text: 2, 0, 13 gives "2.0.13", and an empty span gives an empty string.
        if (!text.empty())
            text += '.';
        text += std::to_string(number);
    }
    return text;
}

// Both numbers must be zero: 0, 5 still reads "0.5".
std::string DottedUnlessZero(std::span<const uint8_t, 2> numbers) {
    return numbers[0] == 0 && numbers[1] == 0 ? NotApplicable : Dotted(numbers);
}

// Only these radios carry a hardware revision worth showing.
bool HasHardwareRevision(RadioType radioType) {
    return RadioTypeRow(radioType).HardwareRevisionReadable;
}

std::string SerialText(std::span<const uint8_t> bytes) {
    return HexBytes(bytes, hcUpper, "-");
}

} // namespace

std::vector<TVersionLine> FormatVersionLines(const TVersionBlock& block, RadioType radioType) {
    return {
        {SourceText(otFileFormatVersion), "fileFormatVersion", Dotted(block.FileFormatVersion)},
        {SourceText(otDspSoftwareVersion), "dspSoftwareVersion", Dotted(block.DspSoftwareVersion)},
        {SourceText(otControllerVersion), "controllerVersion", Dotted(block.ControllerVersion)},
        {SourceText(otHardwareRevision), "hardwareRevision",
         HasHardwareRevision(radioType) ? Dotted(block.HardwareRevision) : NotApplicable},
        {SourceText(otRadioSerialNumber), "serialNumber", SerialText(block.SerialNumber)},
        {SourceText(otBootLoadVersion), "bootLoadVersion", DottedUnlessZero(block.BootLoadVersion)},
        {SourceText(otTpxVersion), "tpxVersion", DottedUnlessZero(block.TPXVersion)},
    };
}
