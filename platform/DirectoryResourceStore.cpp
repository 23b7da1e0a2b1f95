/*
 * Serves resources from the files of one folder, matched by file name in any case; the type is
 * ignored. A lookup tries the bytes already in memory, then scans the folder, and keeps what it
 * reads for the next call. A name that is not found is not remembered, so it is scanned for again,
 * while a matching file that cannot be read throws.
 */
#include "platform/ResourceStore.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/SmallFile.h"

namespace {

// Far beyond any firmware image a radio holds.
constexpr size_t MaxResourceBytes = 64 << 20;

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

class TDirectoryResourceStore final : public TResourceStore {
  public:
    explicit TDirectoryResourceStore(std::filesystem::path directory)
        : m_Directory(std::move(directory)) {}

    TResource Find(std::string_view name, std::string_view /*type*/) override {
        const std::string key = Upper(name);
        if (auto it = m_Loaded.find(key); it != m_Loaded.end())
            return {true, it->second};
        // With an error code, a folder that cannot be opened lists as empty, so the resource is
        // simply not found.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_Directory, error)) {
            if (!entry.is_regular_file(error) || Upper(entry.path().filename().string()) != key)
                continue;
            const TSmallFile file = ReadSmallFile(entry.path().string(), MaxResourceBytes);
            if (file.Result != sfRead)
                throw std::runtime_error(
                    ComposeText(SmallFileProblem(entry.path().string(), file, MaxResourceBytes)));
            std::vector<uint8_t> bytes(file.Text.begin(), file.Text.end());
            // Map nodes stay where they are, so later insertions do not move these bytes.
            auto& stored = m_Loaded[key] = std::move(bytes);
            return {true, stored};
        }
        return {};
    }

  private:
    std::filesystem::path m_Directory;
    std::map<std::string, std::vector<uint8_t>> m_Loaded;
};

} // namespace

std::unique_ptr<TResourceStore> MakeDirectoryResourceStore(const std::string& directory) {
    return std::make_unique<TDirectoryResourceStore>(directory);
}
