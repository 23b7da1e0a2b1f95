/*
 * Gives a test a directory of its own and short ways to put files there and read them back.
 * TTempDir creates the directory when constructed and deletes it when destroyed, so a path it
 * hands out is good only during the object's life. Its non-static helpers take names relative to
 * that directory, while the static Read and the free functions take whole paths.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A scratch directory for one test, under TMPDIR, removed with everything in it.
class TTempDir {
  public:
    TTempDir() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. With TMPDIR=/var/tmp the pattern becomes
        // /var/tmp/brantwick-test.XXXXXX, and mkdtemp writes the unique name over the X's in
        // place.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brantwick-test.XXXXXX";
        // A test that went on without its directory would write into the parent.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_Path = pattern;
    }
    ~TTempDir() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test program.
        std::filesystem::remove_all(m_Path, error);
    }
    // A copy would remove the directory while the other object still used it.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = File(name);
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<uint8_t> ReadBytes(const std::string& name) const { return Read(File(name)); }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty vector, so a missing file looks the same
        // as an empty one.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string m_Path;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::set<std::string> FileNames(const std::filesystem::path& directory) {
    std::set<std::string> names;
    // Does not descend into subdirectories, but lists their names along with the files.
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}
