#pragma once
#include <cstdint>
#include <string>

#include "texts/OperatorTexts.h"

// Lays a DSP object file (COFF, 22-byte file header, 40-byte section headers)
// out as memory images, one page file per memory page. The object file comes
// from outside the program and is read as untrusted input.

constexpr int PageFileCount = 9;
constexpr int PieceWords = 16000;
constexpr int PieceBytes = 2 * PieceWords;
// No DSP page comes near this; a section that claims more is damage, and
// copying it would only fill the disk.
constexpr int64_t MaxPageFileBytes = 16 * 1024 * 1024;

constexpr int FileHeaderBytes = 22;
constexpr int OptionalHeaderBytes = 28;
constexpr int SectionHeaderBytes = 40;

struct PageFileSet {
    std::string Names[PageFileCount];
    // -1 while closed.
    int Fds[PageFileCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool Used[PageFileCount] = {};
    int UsedCount = 0;
    // Bytes written so far: the length the page file must have when it is read again.
    int64_t Extent[PageFileCount] = {};
    // Why the last operation failed, ready for the status line; empty after success.
    TOperatorText Problem;
    std::string Error; // the same in English
};

// Offset of the first section header: 50 with an optional header, else 22.
int SectionTableStart(int objectFd);
// The signed 16-bit count at offset 2; 0 when the file is too short to hold it.
int SectionCount(int objectFd);

// Creates (or empties) Page0..Page8 in `directory` and clears the used flags.
// On failure the files already opened are closed and `set.Error` says which one.
bool CreatePageFiles(PageFileSet& set, const std::string& directory);

// Copies every section into its page file. False, with `set.Error`, when a
// page file cannot be written, a section would grow its page file beyond
// MaxPageFileBytes or lie before its start, or a section header lies beyond
// the end of the object file. Raw data missing from the object file is not
// invented: only the bytes actually read are copied.
bool PageSections(int objectFd, int firstHeader, int count, PageFileSet& set);

// One section of `words` words from byte `source` of the object file to byte
// `destination` of the page file of `page`. Pages other than 0, 2, 5, 6, 7 and
// 8 are ignored, as is a negative size.
bool CopySectionToPage(int objectFd, PageFileSet& set, int32_t words, int64_t source,
                       int64_t destination, int page);

void ClosePageFiles(PageFileSet& set);
// Closes and removes all nine files; a file that is already gone is no error.
void DeletePageFiles(PageFileSet& set);
