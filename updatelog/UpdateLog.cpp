#include "updatelog/UpdateLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "download/FlashUpdate.h"
#include "platform/AppendFile.h"
#include "session/UpdateSession.h"

namespace {

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

const char* KindName(TSessionKind kind) {
    return kind == skUpdate ? "update" : "readout";
}

} // namespace

std::string LogLineText(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            line += " / ";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            line += ' ';
        else
            line += c;
    }
    return line;
}

TUpdateLog::TUpdateLog(std::string directory, uint64_t maxBytes)
    : m_Directory(std::move(directory)), m_Path(m_Directory + "/" + UpdateLogFileName),
      m_MaxBytes(maxBytes) {}

TUpdateLog::~TUpdateLog() {
    Close();
}

void TUpdateLog::Close() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void TUpdateLog::Fail(const std::string& what, int error) {
    FailWith(what + ": " + std::strerror(error));
}

void TUpdateLog::FailWith(const std::string& problem) {
    Close();
    m_Problem = problem;
    if (m_Reported)
        return;
    m_Reported = true;
    if (OnProblem)
        OnProblem(m_Problem);
}

void TUpdateLog::Rotate() {
    struct stat info {};
    // Only a log of our own rotates; whatever else lies there is refused on open.
    if (::lstat(m_Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) < m_MaxBytes)
        return;
    const std::string first = m_Path + ".1";
    ::rename(first.c_str(), (m_Path + ".2").c_str());
    ::rename(m_Path.c_str(), first.c_str());
}

bool TUpdateLog::Open() {
    Close();
    Rotate();
    std::string problem;
    m_Fd = OpenAppendFile(m_Directory, UpdateLogFileName, false, problem);
    if (m_Fd < 0) {
        FailWith(problem);
        return false;
    }
    m_Problem.clear();
    return true;
}

void TUpdateLog::Write(const std::string& line) {
    if (m_Fd < 0)
        return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_Fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail(m_Path, written < 0 ? errno : EIO);
            return;
        }
        done += static_cast<size_t>(written);
    }
}

std::string TUpdateLog::Elapsed() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - m_Start)
                        .count();
    char text[32];
    std::snprintf(text, sizeof text, "+%lld.%03lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

void TUpdateLog::Began(const TSessionRecord& beginning) {
    if (!Open())
        return;
    m_Start = std::chrono::steady_clock::now();
    m_InCountdown = false;
    Write("=== " + LocalTimeNow() + " " + KindName(beginning.Kind));
    Write("user: " + LogLineText(beginning.Operator));
    Write("port: " + LogLineText(beginning.Port));
    Write("device: " + LogLineText(beginning.Device));
    if (beginning.Kind == skUpdate)
        Write(std::string("boot: ") + (beginning.BootUpdate ? "yes" : "no"));
    const TFirmwareIdentity& firmware = beginning.Firmware;
    Write("firmware: " + LogLineText(firmware.DisplayName()));
    if (!firmware.SetSha256.empty())
        Write("set-sha256: " + firmware.SetSha256);
    for (const TImageDigest& image : firmware.Images)
        Write("image-sha256: " + LogLineText(image.Image) + " " + image.Sha256);
}

void TUpdateLog::RadioIdentified(const TSessionRecord& record, bool afterUpdate) {
    for (const TVersionLine& line : afterUpdate ? record.VersionsAfter : record.VersionsBefore)
        Write((afterUpdate ? "after " : "radio ") + line.Key + ": " + LogLineText(line.Value));
}

void TUpdateLog::Step(const std::string& text) {
    // The erase countdown is one step: its first line says how long it takes.
    const bool countdown = IsErasePauseText(text);
    if (countdown && m_InCountdown)
        return;
    m_InCountdown = countdown;
    Write("step " + Elapsed() + ": " + LogLineText(text));
}

void TUpdateLog::Stopped() {
    Write("stop " + Elapsed());
}

void TUpdateLog::Ended(const TSessionRecord& record) {
    const TSessionResult& result = record.Result;
    if (!record.Adapter.empty())
        Write("adapter: " + LogLineText(record.Adapter));
    if (!record.AfterReading.empty())
        Write("after: " + record.AfterReading);
    Write("outcome: " + OutcomeName(result.Outcome));
    Write("text: " + LogLineText(result.Text));
    Write("=== end");
    Close();
}
