#pragma once
#include <optional>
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
    // Offset in the text just past the line's end.
    size_t LineEnd = 0;
};

// A "key=value" line.
struct TSettingLine {
    int Line = 0;
    // The section it stands under as written; empty before the first.
    std::string Section;
    // Before the '=', trimmed.
    std::string Key;
    // Offsets in the text: the value as written, without the blanks around
    // it or a comment behind it; just past the line's end.
    size_t ValueBegin = 0;
    size_t ValueEnd = 0;
    size_t LineEnd = 0;
    // False for a last line without its line end, or one whose line end a
    // backslash took into the value.
    bool Ended = true;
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

// Whether `section` as written is the one of `group` ("Window"; empty for the
// settings QSettings keeps outside any group: those before the first section
// and under [General], in any case).
bool IsSection(std::string_view section, std::string_view group);

// The value of group/key as written (escapes and quotes still in it), or
// nothing. Where the key stands more than once, the last counts.
std::optional<std::string> WrittenValue(std::string_view text, std::string_view group,
                                        std::string_view key);

// `text` with group/key set to `written` (a value as QSettings writes it),
// and nothing else moved: every line where the key stands in its group is
// given the value, else the key goes below the group's last setting, else a
// new section goes after all the others. Comments stay. `text` must read
// without a problem.
std::string WithValue(std::string_view text, std::string_view group, std::string_view key,
                      std::string_view written);

// Settings files beyond this are refused unread.
inline constexpr size_t MaxSettingsFileBytes = 1 << 20;
