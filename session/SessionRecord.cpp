#include "session/SessionRecord.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string ValueOf(const std::vector<TVersionLine>& lines, const std::string& key) {
    for (const TVersionLine& line : lines)
        if (line.Key == key)
            return line.ValueText();
    return {};
}

} // namespace

std::string TSessionRecord::SerialNumber() const {
    // A missing line and an empty value look alike here, so either falls back to the earlier
    // reading.
    const std::string after = ValueOf(VersionsAfter, "serialNumber");
    return after.empty() ? ValueOf(VersionsBefore, "serialNumber") : after;
}

double TSessionRecord::DurationSeconds() const {
    // EndedAt is the epoch until the session ends, so a running record gives 0, not a negative
    // length.
    if (EndedAt < StartedAt)
        return 0;
    // In doubles: times read back from a damaged file may lie far apart.
    using TSeconds = std::chrono::duration<double>;
    return TSeconds(EndedAt.time_since_epoch()).count() -
           TSeconds(StartedAt.time_since_epoch()).count();
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    // Offsets stay within a day, whatever the zone database says.
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    char zone[8];
    // The sign comes from the offset, as minutes holds its size alone: -12600 seconds gives 210
    // minutes, then "-03:30".
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

std::string CurrentUserName() {
    const uid_t uid = ::geteuid();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string StationName() {
    // The last byte is kept from gethostname and stays zero, so a name that fills the rest still
    // ends.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

std::string StationName(const TSettingsStore& settings) {
    std::string name = settings.Text(StationSetting).value_or(std::string());
    // One line of words: it heads tables and log lines.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return StationName();
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}
