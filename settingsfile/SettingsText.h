#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "texts/OperatorTexts.h"

// The settings file as QSettings splits it into lines: a quote runs on over
// line ends, a backslash takes the next character with it, a ';' or '#' outside
// quotes starts a comment. Only the structure is read here; the values are
// QSettings' to decode.

// A "[name]" line.
struct TSectionLine {
    // From 1.
    int Line = 0;
    // Between the brackets, trimmed.
    std::string Name;
};

// A "key=value" line.
struct TSettingLine {
    int Line = 0;
    // The section it stands under as written; empty before the first.
    std::string Section;
    // Before the '=', trimmed.
    std::string Key;
};

struct TSettingsText {
    // In the file's order, a section opened twice twice.
    std::vector<TSectionLine> Sections;
    std::vector<TSettingLine> Settings;
    // Why the text is not read as written: empty, or the first reason, with
    // its line where it has one. Sections and settings stop there.
    TOperatorText Problem;
};

// INI readers forgive a lot: a quote left open swallows the lines after it, a
// stray byte turns into a key; this says so instead.
TSettingsText ReadSettingsText(std::string_view text);

// ReadSettingsText(text).Problem.
TOperatorText SettingsTextProblem(std::string_view text);

// Settings files beyond this are refused unread.
inline constexpr size_t MaxSettingsFileBytes = 1 << 20;
