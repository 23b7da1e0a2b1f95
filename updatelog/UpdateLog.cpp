#include "updatelog/UpdateLog.h"

#include "session/RecordFields.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AppendFile.h"
#include "platform/FileLock.h"
#include "platform/SafeText.h"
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
    // A text's own line breaks stay readable; anything else that could forge
    // a line or steer the viewer's terminal is made safe.
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            line += " / ";
        else
            line += c;
    }
    return ShownSafe(line);
}

// m_Path is built from the member, as the parameter has been moved from by then; this relies on
// m_Directory being declared before m_Path.
TUpdateLog::TUpdateLog(std::string directory, uint64_t maxBytes)
    : m_Directory(std::move(directory)), m_Path(m_Directory + "/" + UpdateLogFileName),
      m_MaxBytes(maxBytes) {}

TUpdateLog::~TUpdateLog() {
    // Whoever listened may be gone already.
    OnProblem = nullptr;
    if (m_InEntry)
        WriteEntry();
}

// Each failure replaces m_Problem, but m_Reported is never reset, so OnProblem is called for the
// first one only, even if entries were written in between.
void TUpdateLog::FailWith(const std::string& problem) {
    m_Problem = problem;
    if (m_Reported)
        return;
    m_Reported = true;
    if (OnProblem)
        OnProblem(m_Problem);
}

// Only under the lock: two processes that both found the log full would
// otherwise both move it aside, and the second would push out a generation.
void TUpdateLog::Rotate() {
    struct stat info {};
    // Only a log of our own rotates; whatever else lies there is refused on open.
    if (::lstat(m_Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) < m_MaxBytes)
        return;
    // The older file moves first: renaming the current log to .1 at once would replace the
    // previous .1 before it had become .2.
    const std::string first = m_Path + ".1";
    ::rename(first.c_str(), (m_Path + ".2").c_str());
    ::rename(m_Path.c_str(), first.c_str());
}

void TUpdateLog::Add(const std::string& line) {
    if (!m_InEntry)
        return;
    m_Entry += line;
    m_Entry += '\n';
}

void TUpdateLog::WriteEntry() {
    // Closed and emptied before any file is touched, so the next Began finds a clean state however
    // the write ends. An entry that fails is dropped, not tried again.
    m_InEntry = false;
    std::string entry;
    entry.swap(m_Entry);
    // Without its lock file (a folder that cannot be made, something else in
    // its place) the entry still goes out; the log file says what is wrong.
    TFileLock lock(m_Directory, std::string(UpdateLogFileName) + ".lock");
    const TFileLock::THold hold(lock, std::chrono::seconds(1));
    Rotate();
    std::string problem;
    const int fd = OpenAppendFile(m_Directory, UpdateLogFileName, false, problem);
    if (fd < 0) {
        FailWith(problem);
        return;
    }
    // A short write continues from where it stopped and an interrupted one is repeated. A return
    // of 0 sets no errno, so EIO is given as the reason.
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t written = ::write(fd, entry.data() + done, entry.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            FailWith(m_Path + ": " + std::strerror(written < 0 ? errno : EIO));
            ::close(fd);
            return;
        }
        done += static_cast<size_t>(written);
    }
    ::close(fd);
    m_Problem.clear();
}

// Taken from the steady clock, so setting the system time during a session does not shift it; 9120
// ms gives "+9.120 s".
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
    if (m_InEntry)
        WriteEntry();
    m_InEntry = true;
    m_Entry.clear();
    m_Start = std::chrono::steady_clock::now();
    m_InCountdown = false;
    Add("=== " + LocalTimeNow() + " " + KindName(beginning.Kind));
    AddFields(lpBegin, beginning);
}

void TUpdateLog::RadioIdentified(const TSessionRecord& record, bool afterUpdate) {
    AddFields(afterUpdate ? lpReadAfter : lpReadBefore, record);
}

void TUpdateLog::Step(const TStepEvent& event) {
    // The erase countdown is one step: its first line says how long it takes.
    const bool countdown = event.Step == tsErasePause;
    if (countdown && m_InCountdown)
        return;
    // Any other step resets the flag, so a second countdown later in the same session gets its own
    // line.
    m_InCountdown = countdown;
    Add("step " + Elapsed() + ": " + LogLineText(StepText(event)));
}

void TUpdateLog::Stopped() {
    Add("stop " + Elapsed());
}

void TUpdateLog::Ended(const TSessionRecord& record) {
    if (!m_InEntry)
        return;
    AddFields(lpEnd, record);
    Add("=== end");
    WriteEntry();
}

void TUpdateLog::AddFields(TLogPhase phase, const TSessionRecord& record) {
    THistoryRecord entry = CompletedRecord(record);
    // The log tells the session's outcome, however the record stands.
    entry.Outcome = OutcomeName(record.Result.Outcome);
    for (const TRecordField& field : RecordFields()) {
        if (field.LogPhase != phase || (field.UpdatesOnly && record.Kind != skUpdate))
            continue;
        const std::string label = field.LogLabel;
        const TFieldValue value = field.Get(entry);
        if (field.Type == ftEntries && std::holds_alternative<std::monostate>(value))
            continue; // none read, none listed
        if (const TFieldEntries* entries = std::get_if<TFieldEntries>(&value)) {
            for (const TFieldEntry& item : *entries)
                Add(field.LogKeyedLines
                        ? label + " " + item.Key + ": " + LogLineText(item.Value)
                        : label + ": " + LogLineText(item.Key) + " " + LogLineText(item.Value));
            continue;
        }
        std::string words;
        if (field.LogText)
            words = field.LogText(entry);
        else if (const std::string* text = std::get_if<std::string>(&value))
            words = *text;
        else if (const int64_t* number = std::get_if<int64_t>(&value))
            words = std::to_string(*number);
        if (words.empty() && field.LogOmitEmpty)
            continue;
        Add(label + ": " + LogLineText(words));
    }
}
