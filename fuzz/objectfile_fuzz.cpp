// The DSP paging on arbitrary object files. Whatever the headers claim: no
// page file grows beyond the cap or differs from what the paging says it
// wrote, pages that take no data stay empty, the used count matches the
// flags, and a failure always comes with a text for the status line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dsp/DspPaging.h"
#include "fuzz/FuzzCheck.h"

namespace {

const std::string& PageDirectory() {
    static const std::string directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/objectfile-fuzz.XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    return directory;
}

bool TakesData(int page) {
    return page == 0 || page == 2 || (page >= 5 && page <= 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int objectFd = memfd_create("object", MFD_CLOEXEC);
    FUZZ_CHECK(objectFd >= 0);
    FUZZ_CHECK(write(objectFd, data, size) == static_cast<ssize_t>(size));

    PageFileSet set;
    FUZZ_CHECK(CreatePageFiles(set, PageDirectory()));
    const int first = SectionTableStart(objectFd);
    FUZZ_CHECK(first == FileHeaderBytes || first == FileHeaderBytes + OptionalHeaderBytes);
    const int count = SectionCount(objectFd);
    FUZZ_CHECK(count >= -32768 && count <= 32767);

    const bool ok = PageSections(objectFd, first, count, set);
    FUZZ_CHECK(ok == set.Error.empty());

    int used = 0;
    for (int p = 0; p < PageFileCount; ++p) {
        struct stat info;
        FUZZ_CHECK(fstat(set.Fds[p], &info) == 0);
        FUZZ_CHECK(info.st_size <= MaxPageFileBytes);
        FUZZ_CHECK(info.st_size == set.Extent[p]);
        if (!TakesData(p))
            FUZZ_CHECK(info.st_size == 0 && !set.Used[p]);
        used += set.Used[p] ? 1 : 0;
    }
    FUZZ_CHECK(used == set.UsedCount);

    DeletePageFiles(set);
    close(objectFd);
    return 0;
}
