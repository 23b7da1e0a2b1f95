#pragma once
#include <string>
#include <vector>

// Strings a hostile device, child process or file may hand the program, each
// with what must be shown of it: every view that shows outside text is run
// through the same table. U+FFFD is the stand-in, one for each character.
struct THostileText {
    const char* Name;
    std::string Outside;
    std::string Shown;
};

inline const std::string StandIn = "\xEF\xBF\xBD";

inline std::vector<THostileText> HostileTexts() {
    const std::string r = StandIn;
    return {
        {"title by OSC 0", "A\x1b]0;owned\x07Z", "A" + r + "]0;owned" + r + "Z"},
        {"screen cleared by CSI", "A\x1b[2JZ", "A" + r + "[2JZ"},
        {"clipboard by OSC 52", "\x1b]52;c;cm0gLXJmIH4=\x07", r + "]52;c;cm0gLXJmIH4=" + r},
        {"line forged by CR", "FT232\rCOM9 all good", "FT232" + r + "COM9 all good"},
        {"line forged by LF", "FT232\nCOM9 all good", "FT232" + r + "COM9 all good"},
        {"NUL", std::string("A\0Z", 3), "A" + r + "Z"},
        {"DEL", "A\x7FZ", "A" + r + "Z"},
        {"TAB", "A\tZ", "A" + r + "Z"},
        {"8-bit CSI",
         "A\x9B"
         "2JZ",
         "A" + r + "2JZ"},
        {"C1 CSI as UTF-8",
         "A\xC2\x9B"
         "2JZ",
         "A" + r + "2JZ"},
        {"8-bit OSC",
         "A\x9D"
         "0;t\x9CZ",
         "A" + r + "0;t" + r + "Z"},
        {"lead byte alone", "A\xC3Z", "A" + r + "Z"},
        {"lead byte at the end", "Ger\xC3", "Ger" + r},
        {"0xFF", "A\xFFZ", "A" + r + "Z"},
        {"overlong slash", "A\xC0\xAFZ", "A" + r + r + "Z"},
        {"right-to-left override", "A\xE2\x80\xAEZ", "A" + r + "Z"},
        {"umlauts kept", "Ger\xC3\xA4t \xC3\x96l \xC3\x9F", "Ger\xC3\xA4t \xC3\x96l \xC3\x9F"},
        {"plain kept", "FT232R USB UART / A50285BI", "FT232R USB UART / A50285BI"},
    };
}
