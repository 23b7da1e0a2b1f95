/*
 * Checks that text from outside is made fit to show: control characters and broken UTF-8 are
 * replaced, the rest is kept. One test runs a shared list of hostile texts, one walks through the
 * low code points, and the last sends the hostile texts through DescribePort as udev properties.
 */
#include <cstdio>
#include <gtest/gtest.h>

#include "platform/PortDescription.h"
#include "platform/SafeText.h"
#include "platform/Utf8.h"
#include "tests/support/HostileTexts.h"

namespace {

TEST(ShownSafe, ReplacesEveryControlAndEveryBrokenByteAndKeepsLetters) {
    for (const THostileText& text : HostileTexts()) {
        SCOPED_TRACE(text.Name);
        const std::string shown = ShownSafe(text.Outside);
        EXPECT_EQ(shown, text.Shown);
        EXPECT_TRUE(IsUtf8(shown));
        EXPECT_TRUE(IsShownSafe(shown));
        // The predicate and the conversion must agree: a text counts as safe exactly when the
        // conversion leaves it unchanged.
        EXPECT_EQ(IsShownSafe(text.Outside), text.Outside == text.Shown);
        // Safe text stays as it is: made safe twice is made safe once.
        EXPECT_EQ(ShownSafe(shown), shown);
    }
}

TEST(ShownSafe, EveryCodePointBelowSpaceAndFromDelToTheEndOfC1IsReplaced) {
    for (uint32_t code = 0; code < 0xA0; ++code) {
        std::string one;
        if (code < 0x80) {
            // Built by count and character, so that code 0 gives a string of one NUL byte and not
            // an empty one.
            one = std::string(1, static_cast<char>(code));
        } else {
            // Two-byte UTF-8 by hand: 0x85 becomes 0xC2 (0xC0 | 2) and 0x85 (0x80 | 5).
            one = {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        }
        const bool harmful = code < 0x20 || code >= 0x7F;
        EXPECT_EQ(ShownSafe(one), harmful ? StandIn : one) << "U+" << std::hex << code;
    }
    EXPECT_EQ(ShownSafe("\xC2\xA0\xC2\xA9"), "\xC2\xA0\xC2\xA9"); // NBSP and (c) are letters' kin
}

// The device's own words, as udev hands them over (raw and \xNN-encoded),
// are safe in the description every list, line and result is made from.
TEST(ShownSafe, APortsUdevNamesAreSafeInItsDescription) {
    for (const THostileText& text : HostileTexts()) {
        SCOPED_TRACE(text.Name);
        std::string encoded;
        // Unsigned, or bytes from 0x80 up could turn negative, miss the comparison below and print
        // with too many digits.
        for (const unsigned char c : text.Outside) {
            // Four characters such as \x09 and the closing NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            // The backslash is encoded too, or one in the text could be read as the start of an
            // escape.
            encoded += c < 0x20 || c >= 0x7F || c == '\\' ? hex : std::string(1, char(c));
        }
        // No ID_MODEL_FROM_DATABASE is given, so the model has to come from the encoded name.
        const TDeviceProperties raw{{"ID_BUS", "usb"},
                                    {"ID_VENDOR_FROM_DATABASE", text.Outside},
                                    {"ID_MODEL_ENC", encoded},
                                    {"ID_SERIAL_SHORT", text.Outside},
                                    {"ID_USB_DRIVER", text.Outside},
                                    {"DEVLINKS", "/dev/serial/by-id/usb-" + text.Outside}};
        const TPortDescription port = DescribePort("/dev/ttyUSB0", raw, true);
        EXPECT_EQ(port.Vendor, text.Shown);
        EXPECT_EQ(port.Model, text.Shown);
        EXPECT_EQ(port.UsbSerial, text.Shown);
        EXPECT_EQ(port.Driver, text.Shown);
        // DEVLINKS is split at white space, so a text that contains some would cut the link short.
        // The loop below still demands that whatever is left is safe.
        if (text.Outside.find_first_of(" \t\n\r", 0) == std::string::npos)
            EXPECT_EQ(port.ById, "/dev/serial/by-id/usb-" + text.Shown);
        for (const std::string& field : {port.Vendor, port.Model, port.UsbSerial, port.Driver,
                                         port.ById, ComposeText(PortSummary(port))})
            EXPECT_TRUE(IsShownSafe(field)) << field;
    }
}

} // namespace
