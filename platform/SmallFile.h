#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

#include "texts/OperatorTexts.h"

// Every file the program reads whole (settings, a password file, a resource)
// is read here, and only if it is a regular file: a FIFO is opened without
// waiting for a writer and refused, a folder or a device refused, so nothing
// put where such a file should be can make the program wait or act on being
// opened.

enum TSmallFileResult : int32_t {
    sfRead,
    sfMissing,
    sfNotRegular,
    sfTooLarge,
    sfUnreadable,
};

struct TSmallFile {
    TSmallFileResult Result = sfMissing;
    // Only for sfRead.
    std::string Text;
    // The system's error for sfMissing and sfUnreadable.
    int Error = 0;
    // What stands there, for sfNotRegular.
    mode_t Mode = 0;
};

// An open regular file, or why not; -1 with `refused` filled in. Looked at
// before it is opened, since opening a device can have effects of its own (a
// serial port raises its lines), and again after, in case it was replaced.
// The caller closes the descriptor.
int OpenRegularFile(const std::string& path, TSmallFile& refused);

// The whole of `path` when it is a regular file of at most maxBytes. A path
// under something that is not a folder is missing.
TSmallFile ReadSmallFile(const std::string& path, size_t maxBytes);

// What stands at a path that is not a regular file: Text(otKindFolder) and the like.
TOperatorText FileKindText(mode_t mode);

// "<path>: <why>", keeping the system's words: "cannot be read (No such file
// or directory)", "not a regular file (a FIFO)", "larger than <n> bytes".
// Empty for sfRead.
TOperatorText SmallFileProblem(const std::string& path, const TSmallFile& file, size_t maxBytes);
