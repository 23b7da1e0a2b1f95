#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder nothing can be created in, and the reason the system gives for it:
// a read-only file system mounted there when running as root (root writes
// through any mode), else a folder without write permission. Reason() is
// empty when neither could be made.
class TReadOnlyFolder {
  public:
    explicit TReadOnlyFolder(std::string path) : m_Path(std::move(path)) {
        if (::mkdir(m_Path.c_str(), 0700) != 0)
            return;
        if (::geteuid() == 0) {
            m_Mounted = ::mount("tmpfs", m_Path.c_str(), "tmpfs", MS_RDONLY, "size=4k") == 0;
            if (m_Mounted)
                m_Reason = std::strerror(EROFS);
        } else if (::chmod(m_Path.c_str(), 0500) == 0) {
            m_Reason = std::strerror(EACCES);
        }
    }
    ~TReadOnlyFolder() {
        if (m_Mounted)
            ::umount(m_Path.c_str());
        ::chmod(m_Path.c_str(), 0700);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    const std::string& Reason() const { return m_Reason; }

  private:
    std::string m_Path;
    bool m_Mounted = false;
    std::string m_Reason;
};
