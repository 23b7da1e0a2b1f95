/*
 * Checks settings against a fixed table of sections and keys, to find those that no reader would
 * pick up. IsKnownSetting asks the row of one section and SectionOfSetting searches all the rows;
 * MisplacedSettings uses the first to pick out a setting and the second to say where it belongs.
 * MisplacedSettingText then words one such finding for the operator.
 */
#include "settingsfile/KnownSettings.h"
#include "settingsfile/SettingsFileTexts.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsComKey(std::string_view key) {
    // The size is tested before key[3] is read. "COM5" and "COM10" pass; "COM", "COM0" and "COM05"
    // do not.
    if (!key.starts_with("COM") || key.size() == 3 || key[3] == '0')
        return false;
    return std::all_of(key.begin() + 3, key.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A USB path as udev's ID_PATH writes it: its bus, a dash, then the path
// ("pci-0000:00:14.0-usb-0:2.1:1.0", "platform-xhci-hcd.0-usb-0:1:1.0").
bool IsSlotKey(std::string_view key) {
    // In "pci-0000:00:14.0" the first dash is at 3, so "pci" must be lower-case letters or digits,
    // while the rest only has to be free of white space and '/'. "COM5" has no dash and is never
    // taken for a slot.
    const size_t dash = key.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == key.size())
        return false;
    const auto lowerOrDigit = [](char c) {
        return std::islower(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c));
    };
    return std::all_of(key.begin(), key.begin() + dash, lowerOrDigit) &&
           std::none_of(key.begin(), key.end(), [](char c) {
               return std::isspace(static_cast<unsigned char>(c)) || c == '/';
           });
}

struct TKnownSection {
    const char* Name;
    std::vector<std::string_view> Keys;
    // For sections whose keys are made, not listed.
    bool (*Matches)(std::string_view key);
};

// The readers: the factory passwords, the port map, the window's last port,
// the bench's ticked ports and hands-free run, the history, the support files
// and the names of the station's slots.
const TKnownSection KnownSections[] = {
    {"General", {"ApplicationPassword", "BootPassword"}, nullptr},
    {"Ports", {}, IsComKey},
    {"Window", {"LastPort", "Sound"}, nullptr},
    {"Bench", {"Ports", "AutoStart"}, nullptr},
    {"History", {"Database", "Station"}, nullptr},
    {"Support", {"WireTrace"}, nullptr},
    {"Slots", {}, IsSlotKey},
};

bool Knows(const TKnownSection& known, std::string_view key) {
    return std::find(known.Keys.begin(), known.Keys.end(), key) != known.Keys.end() ||
           (known.Matches && known.Matches(key));
}

} // namespace

bool IsKnownSetting(std::string_view section, std::string_view key) {
    // Brings "" and "GENERAL" to the table's spelling. The other names are compared exactly, so
    // "window" is unknown.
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
    // A refused text carries no settings, so it yields nothing here; its Problem has to be looked
    // at separately.
    for (const TSettingLine& setting : text.Settings)
        if (!IsKnownSetting(setting.Section, setting.Key))
            misplaced.push_back(
                {setting.Line, setting.Section, setting.Key, SectionOfSetting(setting.Key)});
    return misplaced;
}

TOperatorText MisplacedSettingText(const std::string& file, const TMisplacedSetting& setting) {
    const std::string section = setting.Section.empty() ? std::string("General") : setting.Section;
    // In the order of %1 to %4; the section for %5 is added only for the text that has one.
    std::vector<TTextArgument> arguments{file, std::to_string(setting.Line), setting.Key, section};
    if (setting.BelongsIn.empty())
        return Text(otSettingMeansNothingThere, std::move(arguments));
    arguments.emplace_back(setting.BelongsIn);
    return Text(otSettingBelongsElsewhere, std::move(arguments));
}
