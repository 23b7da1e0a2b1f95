#pragma once
#include <string>

// A private directory for the files of one update: the part files, Loader.hex,
// Code.hex and the DSP page files. Made fresh for each update so that no other
// user can read or plant the firmware files, and removed with everything in it
// when the update ends. Its name carries the owning process id, so that a run
// that was killed can be cleaned up by the next one.
class TWorkingDirectory {
  public:
    TWorkingDirectory() = default;
    ~TWorkingDirectory();
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

    // Makes a new directory brantwick-update.<pid>.XXXXXX, mode 0700, under
    // TemporaryBase(). A directory made earlier by this object is removed
    // first. False when none could be made.
    bool Create();
    // Empty while there is none.
    const std::string& Path() const { return m_Path; }
    // Path() + name.
    std::string FilePath(const std::string& name) const;
    // Removes the directory and everything inside it. Safe to call again, or
    // when none was created.
    void Remove();

    // $TMPDIR, or /tmp when it is unset or empty.
    static std::string TemporaryBase();
    // Removes the working directories under `base` left by processes of this
    // user that no longer exist. Directories of other users, of live
    // processes, and symbolic links are left alone. Returns how many went.
    static int RemoveStale(const std::string& base = TemporaryBase());

  private:
    std::string m_Path;
};
