#include "images/WorkingDirectory.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view NamePrefix = "brantwick-update.";

// The owner's pid from brantwick-update.<pid>.XXXXXX, or 0.
pid_t OwnerPid(std::string_view name) {
    if (!name.starts_with(NamePrefix))
        return 0;
    name.remove_prefix(NamePrefix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
    if (error != std::errc{} || end != name.data() + dot || pid <= 0)
        return 0;
    return static_cast<pid_t>(pid);
}

// EPERM means the pid exists under another user: alive.
bool ProcessExists(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

TWorkingDirectory::~TWorkingDirectory() {
    Remove();
}

std::string TWorkingDirectory::TemporaryBase() {
    const char* base = std::getenv("TMPDIR");
    return (base != nullptr && *base != '\0') ? base : "/tmp";
}

bool TWorkingDirectory::Create() {
    Remove();
    std::string pattern = TemporaryBase();
    if (pattern.back() != '/')
        pattern += '/';
    pattern += std::string(NamePrefix) + std::to_string(::getpid()) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the directory with mode 0700 and a name nobody could
    // have prepared in advance.
    if (mkdtemp(name.data()) == nullptr)
        return false;
    m_Path = name.data();
    return true;
}

std::string TWorkingDirectory::FilePath(const std::string& name) const {
    return m_Path + "/" + name;
}

void TWorkingDirectory::Remove() {
    if (m_Path.empty())
        return;
    // remove_all does not follow symbolic links, so a link planted inside
    // cannot take anything outside the directory with it.
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
    m_Path.clear();
}

int TWorkingDirectory::RemoveStale(const std::string& base) {
    DIR* directory = ::opendir(base.c_str());
    if (directory == nullptr)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t owner = OwnerPid(entry->d_name);
        if (owner == 0 || owner == ::getpid() || ProcessExists(owner))
            continue;
        const std::string path = base + "/" + entry->d_name;
        // lstat: a link of that name is not ours to follow.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        stale.push_back(path);
    }
    ::closedir(directory);
    int removed = 0;
    for (const std::string& path : stale) {
        std::error_code error;
        if (std::filesystem::remove_all(path, error) > 0 && !error)
            ++removed;
    }
    return removed;
}
