// A password as it comes on standard input or from a file, on arbitrary
// bytes: what is taken is the first line as typed, and everything else is
// refused for what it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "fuzz/FuzzCheck.h"
#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0; // within one pipe buffer: written whole before it is read
    int ends[2];
    if (::pipe(ends) != 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(size));
    ::close(ends[1]);
    TPasswordInput input = ReadPasswordInput(ends[0], "fuzz", [] { return true; });
    ::close(ends[0]);

    const std::string firstLine = bytes.substr(0, bytes.find('\n'));
    switch (input.Result) {
    case piPassword:
        FUZZ_CHECK(!input.Password.empty() && input.Password.size() <= MaxPasswordBytes);
        FUZZ_CHECK(input.Password.find('\0') == std::string::npos);
        FUZZ_CHECK(input.Password.find('\n') == std::string::npos);
        // The first line as typed, less at most one CR before its LF.
        FUZZ_CHECK(firstLine == input.Password || firstLine == input.Password + "\r");
        break;
    case piNothing:
        FUZZ_CHECK(firstLine.empty() || firstLine == "\r");
        break;
    case piNulByte:
        FUZZ_CHECK(firstLine.find('\0') != std::string::npos);
        break;
    case piTooLong:
        FUZZ_CHECK(firstLine.size() > MaxPasswordBytes);
        break;
    default:
        FUZZ_CHECK(false && "a pipe read whole is neither unreadable nor abandoned");
    }
    WipePassword(input.Password);
    FUZZ_CHECK(input.Password.empty());
    return 0;
}
