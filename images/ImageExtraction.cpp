#include "images/ImageExtraction.h"

#include "images/SetLayout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int JoinBufferSize = 1024;

std::string PartPath(const std::string& directory, const std::string& base, int n) {
    return directory + "/" + base + "." + std::to_string(n);
}

// The reason of the write that just failed; a short write without one is
// still a failure.
int LastWriteError() {
    return errno != 0 ? errno : EIO;
}

// Creates or replaces the file; 0, or the errno of the first failure. A full
// disk often shows only when the buffer is flushed by the close.
int SaveFile(const std::string& path, std::span<const uint8_t> data) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return LastWriteError();
    int error = 0;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file) != data.size())
        error = LastWriteError();
    errno = 0;
    if (std::fclose(file) != 0 && error == 0)
        error = LastWriteError();
    return error;
}

// Size of an ordinary file, or -1 when there is none.
int64_t RegularFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

// Writes the parts of one image; returns how many were saved and their bytes.
struct TSavedParts {
    int Count = 0;
    int64_t Bytes = 0;
    int WriteError = 0; // errno of the first part that could not be written
};

TSavedParts SaveParts(TResourceStore& store, const std::string& directory, const std::string& base,
                      const TSetImageLayout& image, int count) {
    TSavedParts saved;
    for (int n = 1; n <= count; ++n) {
        try {
            const std::string name = SetPartName(image, n);
            const auto resource = store.Find(name, "TEXT");
            if (!resource.found)
                continue;
            const int error = SaveFile(PartPath(directory, base, n), resource.data);
            store.ReleaseResident();
            if (error) {
                if (saved.WriteError == 0)
                    saved.WriteError = error;
                continue;
            }
            ++saved.Count;
            saved.Bytes += static_cast<int64_t>(resource.data.size());
        } catch (const std::exception&) {
            // An unreadable part counts as missing; the image then fails as a whole.
        }
    }
    return saved;
}

std::string JoinInto(const std::string& directory, const std::string& base, int count,
                     const std::string& extension, int& writeError);

// A joined file shorter or longer than its parts (a full disk, a part gone
// between saving and joining) must not reach the radio, so it does not count.
bool JoinImage(const std::string& directory, const std::string& base, int count,
               const TSavedParts& saved, std::string& writeError) {
    int error = saved.WriteError;
    bool joined = false;
    if (saved.Count == count) {
        const std::string target = JoinInto(directory, base, count, "hex", error);
        joined = error == 0 && RegularFileSize(target) == saved.Bytes;
    }
    if (error != 0)
        writeError = std::strerror(error);
    return joined;
}

void DeleteParts(const std::string& directory, const std::string& base, int count) {
    for (int n = 1; n <= count; ++n)
        ::unlink(PartPath(directory, base, n).c_str()); // never a directory of that name
}

std::string JoinInto(const std::string& directory, const std::string& base, int count,
                     const std::string& extension, int& writeError) {
    const std::string target = directory + "/" + base + "." + extension;
    errno = 0;
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        writeError = LastWriteError();
        return target;
    }
    char buffer[JoinBufferSize];
    for (int i = 1; i <= count; ++i) {
        const std::string part = PartPath(directory, base, i);
        const int64_t size = RegularFileSize(part);
        if (size < 0)
            continue;
        std::FILE* in = std::fopen(part.c_str(), "rb");
        if (!in)
            continue;
        int64_t copied = 0;
        while (copied < size) {
            const size_t got = std::fread(buffer, 1, sizeof buffer, in);
            // A part that shrank or cannot be read ends its copy early.
            if (got == 0)
                break;
            errno = 0;
            if (std::fwrite(buffer, 1, got, out) != got) {
                if (writeError == 0)
                    writeError = LastWriteError();
                break;
            }
            copied += static_cast<int64_t>(got);
        }
        std::fclose(in);
    }
    errno = 0;
    if (std::fclose(out) != 0 && writeError == 0)
        writeError = LastWriteError();
    return target;
}

} // namespace

std::string JoinParts(const std::string& directory, const std::string& base, int count,
                      const std::string& extension) {
    int ignored = 0;
    return JoinInto(directory, base, count, extension, ignored);
}

TExtractionResult ExtractImages(TResourceStore& store, const TImageAttributes& attributes,
                                bool bootSet, const std::string& directory) {
    const TSetImageLayout& loaderImage = SetImageLayout(bootSet, true);
    const TSetImageLayout& codeImage = SetImageLayout(bootSet, false);
    const int loaderCount = attributes.*loaderImage.Parts;
    const int codeCount = attributes.*codeImage.Parts;

    TExtractionResult result;
    const TSavedParts loader = SaveParts(store, directory, "Loader", loaderImage, loaderCount);
    result.LoaderJoined =
        JoinImage(directory, "Loader", loaderCount, loader, result.LoaderWriteError);
    // The code image is tried even when the loader failed.
    const TSavedParts code = SaveParts(store, directory, "Code", codeImage, codeCount);
    result.CodeJoined = JoinImage(directory, "Code", codeCount, code, result.CodeWriteError);

    DeleteParts(directory, "Loader", loaderCount);
    DeleteParts(directory, "Code", codeCount);
    return result;
}
