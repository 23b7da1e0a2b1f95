#include "images/WorkingDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

TWorkingDirectory::~TWorkingDirectory() {
    Remove();
}

bool TWorkingDirectory::Create() {
    Remove();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "brantwick-update.XXXXXX";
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
