#include "settingsfile/KnownSettings.h"
#include "settingsfile/SettingsFileTexts.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsComKey(std::string_view key) {
    if (!key.starts_with("COM") || key.size() == 3 || key[3] == '0')
        return false;
    return std::all_of(key.begin() + 3, key.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

struct TKnownSection {
    const char* Name;
    std::vector<std::string_view> Keys;
    // For sections whose keys are made, not listed.
    bool (*Matches)(std::string_view key);
};

// The readers: the factory passwords, the port map, the window's last port,
// the history and the support files.
const TKnownSection KnownSections[] = {
    {"General", {"ApplicationPassword", "BootPassword"}, nullptr},
    {"Ports", {}, IsComKey},
    {"Window", {"LastPort", "Sound"}, nullptr},
    {"History", {"Database", "Station"}, nullptr},
    {"Support", {"WireTrace"}, nullptr},
};

bool Knows(const TKnownSection& known, std::string_view key) {
    return std::find(known.Keys.begin(), known.Keys.end(), key) != known.Keys.end() ||
           (known.Matches && known.Matches(key));
}

} // namespace

bool IsKnownSetting(std::string_view section, std::string_view key) {
    if (IsSection(section, ""))
        section = "General";
    for (const TKnownSection& known : KnownSections)
        if (section == known.Name)
            return Knows(known, key);
    return false;
}

std::string SectionOfSetting(std::string_view key) {
    for (const TKnownSection& known : KnownSections)
        if (Knows(known, key))
            return known.Name;
    return {};
}

std::vector<TMisplacedSetting> MisplacedSettings(const TSettingsText& text) {
    std::vector<TMisplacedSetting> misplaced;
    for (const TSettingLine& setting : text.Settings)
        if (!IsKnownSetting(setting.Section, setting.Key))
            misplaced.push_back(
                {setting.Line, setting.Section, setting.Key, SectionOfSetting(setting.Key)});
    return misplaced;
}

TOperatorText MisplacedSettingText(const std::string& file, const TMisplacedSetting& setting) {
    const std::string section = setting.Section.empty() ? std::string("General") : setting.Section;
    std::vector<TTextArgument> arguments{file, std::to_string(setting.Line), setting.Key, section};
    if (setting.BelongsIn.empty())
        return Text(otSettingMeansNothingThere, std::move(arguments));
    arguments.emplace_back(setting.BelongsIn);
    return Text(otSettingBelongsElsewhere, std::move(arguments));
}
