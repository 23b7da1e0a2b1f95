#pragma once
#include <string>
#include <string_view>

// Text from outside the program (udev, a child process, a file, the radio)
// as it may be shown on a terminal, in the window or in a log line: every
// control character (C0 with TAB, CR, LF and ESC; DEL; C1, including the
// 8-bit CSI and OSC), every line or paragraph separator and bidirectional
// override, and every byte that is not well-formed UTF-8 becomes U+FFFD, one
// for each. Nothing can then move the cursor, set a title, write the
// clipboard, forge a line or reorder what follows. Letters are kept.
std::string ShownSafe(std::string_view outside);

// Whether ShownSafe would change nothing.
bool IsShownSafe(std::string_view text);
