/*
 * Supplies the shared cases for reading a password from raw bytes: one trailing LF or CR LF is
 * dropped, a lone CR and outer blanks stay, and reading stops after the first line. Each call
 * builds a new vector, so a test may keep or change its copy. Callers compare Result, and look for
 * Problem as a substring, which an empty text always satisfies.
 */
#pragma once
// One table of password inputs: the library and both programs read each row
// from a pipe and from a file, and must agree.
#include <string>
#include <vector>

#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordInput.h"

struct TPasswordInputRow {
    const char* Name;
    // Rows with a NUL are built with an explicit length, since a plain literal would end at the
    // NUL: 12 covers all of "heron\nwren\0\n".
    std::string Bytes;
    TPasswordInputResult Result;
    std::string Password; // for piPassword
    const char* Problem;  // part of the reason for the others
};

inline std::vector<TPasswordInputRow> PasswordInputRows() {
    // Exactly at the limit, so one more byte tips it over, be it an 'h' or a CR that no LF
    // follows.
    const std::string longest(MaxPasswordBytes, 'h');
    // clang-format off
    return {
        {"LF", "heron\n", piPassword, "heron", ""},
        {"CR LF", "heron\r\n", piPassword, "heron", ""},
        {"no line end", "heron", piPassword, "heron", ""},
        {"only the first line is read", std::string("heron\nwren\0\n", 12), piPassword, "heron", ""},
        {"a second CR stays", "heron\r\r\n", piPassword, "heron\r", ""},
        {"a CR without LF stays", "heron\r", piPassword, "heron\r", ""},
        {"outer blanks stay", " heron\t\n", piPassword, " heron\t", ""},
        {"UTF-8", "h\xc3\xa9ron\n", piPassword, "h\xc3\xa9ron", ""},
        {"the longest", longest + "\n", piPassword, longest, ""},
        {"the longest with CR LF", longest + "\r\n", piPassword, longest, ""},
        {"nothing", "", piNothing, "", ""},
        {"an empty line", "\n", piNothing, "", ""},
        {"CR LF alone", "\r\n", piNothing, "", ""},
        {"a NUL inside", std::string("her\0on\n", 7), piNulByte, "", "holds a NUL byte"},
        {"a trailing NUL", std::string("heron\0", 6), piNulByte, "", "holds a NUL byte"},
        {"a NUL alone", std::string("\0\n", 2), piNulByte, "", "holds a NUL byte"},
        {"one byte too long", longest + "h\n", piTooLong, "", "longer than 256 bytes"},
        {"the longest and a CR without LF", longest + "\r", piTooLong, "", "longer than 256 bytes"},
        {"a megabyte on one line", std::string(1 << 20, 'h') + "\n", piTooLong, "",
         "longer than 256 bytes"},
    };
    // clang-format on
}
