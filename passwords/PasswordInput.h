#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "texts/OperatorTexts.h"

// How a password is read from standard input or from a file, the same for
// every program that takes one:
// - the password is the first line; exactly one line end (LF or CR LF) is
//   dropped, nothing else is trimmed, and nothing after the first line is read;
// - nothing at all, or an empty first line, is no password;
// - more than MaxPasswordBytes, or a NUL byte anywhere, is refused;
// - a file that is not a regular file (a folder, a FIFO, a device) is refused
//   unread, without waiting for a writer; it and a read error are said as
//   such, never taken for a wrong password.

enum TPasswordInputResult : int32_t {
    piPassword,
    piNothing,
    piTooLong,
    piNulByte,
    piUnreadable,
    // The caller's keepWaiting ended the wait.
    piAbandoned,
};

struct TPasswordInput {
    TPasswordInputResult Result = piNothing;
    // Only for piPassword. Held on the heap from the start, so moving it on
    // leaves no copy behind; wipe it with WipePassword once it is checked.
    std::string Password;
    // For piTooLong, piNulByte and piUnreadable: why, without a final full
    // stop; names the file for piUnreadable.
    TOperatorText Problem;
};

// Reads the first line from `fd`, which stays open. `name` names it in a
// problem (Text(otStandardInput)). keepWaiting is asked at least every tenth of a
// second while nothing arrives; false ends the wait.
TPasswordInput ReadPasswordInput(int fd, const TTextArgument& name,
                                 const std::function<bool()>& keepWaiting);
// The same rules for a file named by the operator.
TPasswordInput ReadPasswordFile(const std::string& path);

// Overwrites every byte the string holds, its spare capacity included, then
// empties it.
void WipePassword(std::string& password);

// From now on the process leaves no core dump and cannot be attached to by
// other processes of the user: a password read once may linger in freed memory
// (of the C++ library, of Qt) until the process ends.
void KeepPasswordsOutOfCoreDumps();
