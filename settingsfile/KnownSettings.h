#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settingsfile/SettingsText.h"

// Every setting the program reads, by section. A key written where no reader
// looks for it (COM5= added at the end of a file whose last section is
// [Window]) would otherwise be ignored without a word.

// Whether the program reads `key` under `section` ("General" and no section
// are one; case counts, as it does for QSettings on Linux).
bool IsKnownSetting(std::string_view section, std::string_view key);
// The section where `key` would mean something, or empty.
std::string SectionOfSetting(std::string_view key);

struct TMisplacedSetting {
    int Line = 0;
    // As written; empty before the first section.
    std::string Section;
    std::string Key;
    // Where it would be read, or empty where nowhere.
    std::string BelongsIn;
};

// The settings of `text` that nothing reads, in the file's order.
std::vector<TMisplacedSetting> MisplacedSettings(const TSettingsText& text);

// "<file>, line <n>: <key> means nothing under [<section>] ..." for one of them.
TOperatorText MisplacedSettingText(const std::string& file, const TMisplacedSetting& setting);
