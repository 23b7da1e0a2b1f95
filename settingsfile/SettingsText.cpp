/*
 * Splits a settings file into sections and settings, and edits one value without rewriting the
 * rest. ReadSettingsText does the splitting and records byte offsets into the text it was given;
 * WrittenValue cuts a value out by them, and WithValue replaces or inserts at them. Offsets are
 * therefore good only for the very text that was read. A text that breaks a rule comes back with a
 * Problem and no settings at all.
 */
#include "settingsfile/SettingsText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/Utf8.h"
#include "settingsfile/SettingsFileTexts.h"

namespace {

TOperatorText AtLine(int line, TTextId what) {
    return Text(what, {std::to_string(line)});
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (Blank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

TSettingsText Refused(TOperatorText problem) {
    TSettingsText refused;
    // Starts from an empty result, so sections and settings read before the problem are dropped.
    refused.Problem = std::move(problem);
    return refused;
}

// Past the line end at or after `at`; QSettings ends a line at a lone CR too.
size_t LineEndFrom(std::string_view text, size_t at) {
    // `at` may stand on a ';', and the search then passes over the comment: for "a=1 ; x\r\n" and
    // 4 it finds the CR at 7 and returns 9.
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos)
        return text.size();
    return text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
}

} // namespace

TSettingsText ReadSettingsText(std::string_view whole) {
    std::string_view text = whole;
    // Offsets count in `whole`.
    const size_t skipped = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // `text` now starts after the byte order mark, so `skipped` has to be added to every offset
    // that is handed out.
    text.remove_prefix(skipped);
    if (!IsUtf8(text))
        return Refused(Text(otSettingsNotUtf8));
    int line = 1;
    // A pass of its own, so that a control character is refused even inside a comment or a quote.
    // Only '\n' counts as a line here and below; a lone CR ends a line but does not raise the
    // number.
    for (char c : text) {
        if (c == '\n')
            ++line;
        else if ((static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r') || c == 127)
            return Refused(AtLine(line, otSettingsLineControl));
    }

    TSettingsText read;
    std::string section;
    line = 1;
    size_t at = 0;
    const size_t size = text.size();
    while (at < size) {
        const char c = text[at];
        // An entry's scan stops on its line end without passing it, so each unescaped '\n' is
        // counted here, once.
        if (c == '\n') {
            ++line;
            ++at;
            continue;
        }
        if (Blank(c) || c == '\r') {
            ++at;
            continue;
        }
        // QSettings ends a comment at a lone CR too: what follows is a line.
        if (c == ';' || c == '#') {
            while (at < size && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        // A backslash can carry an entry over several lines; problems and results name the one it
        // starts on.
        const int first = line;
        const size_t start = at;
        size_t equals = std::string_view::npos;
        bool quoted = false;
        for (; at < size; ++at) {
            const char d = text[at];
            // The character after a backslash is skipped unseen: \" does not toggle the quote, \;
            // starts no comment, and an escaped line end, CRLF included, continues the entry. A
            // backslash as the last byte leaves `at` at size + 1, which is why it is capped with
            // std::min below.
            if (d == '\\') {
                if (++at < size && text[at] == '\r' && at + 1 < size && text[at + 1] == '\n')
                    ++at;
                if (at < size && text[at] == '\n')
                    ++line;
            } else if (d == '"') {
                quoted = !quoted;
            } else if (d == '\n' || d == '\r') {
                if (quoted)
                    return Refused(AtLine(first, otSettingsLineOpenQuote));
                break;
            } else if (d == ';' && !quoted) {
                // Only ';' starts a comment behind a value. In "a=1 # x" the value is "1 # x".
                break;
            } else if (d == '=' && !quoted && equals == std::string_view::npos) {
                // The first '=' outside quotes separates: "a=b=c" is key "a" with value "b=c".
                equals = at;
            }
        }
        // Still set only where the text ran out inside a quote.
        if (quoted)
            return Refused(AtLine(first, otSettingsLineOpenQuote));
        const std::string_view whole = Trimmed(text.substr(start, std::min(at, size) - start));
        // Tested before the '=', so "[a=b]" is a section. "[a;b]" is refused as unclosed, because
        // the scan stopped at the ';'.
        if (whole.starts_with('[')) {
            const size_t close = whole.find(']');
            if (close == std::string_view::npos)
                return Refused(AtLine(first, otSettingsLineOpenSection));
            if (close + 1 != whole.size())
                return Refused(AtLine(first, otSettingsLineAfterSection));
            section = Trimmed(whole.substr(1, close - 1));
            read.Sections.push_back({first, section, skipped + LineEndFrom(text, at)});
            continue;
        }
        if (equals == std::string_view::npos)
            return Refused(AtLine(first, otSettingsLineNoSetting));
        const std::string_view key = Trimmed(text.substr(start, equals - start));
        if (key.empty())
            return Refused(AtLine(first, otSettingsLineNoName));
        // The blanks are skipped here and not left to Trimmed, which would not tell how far the
        // value moved. "Sound = 1 ; x\n" has its '=' at 6, so the value runs from 8 to 9 and the
        // line ends at 14.
        size_t valueBegin = equals + 1;
        while (valueBegin < at && Blank(text[valueBegin]))
            ++valueBegin;
        const std::string_view value = Trimmed(text.substr(valueBegin, at - valueBegin));
        read.Settings.push_back(
            {first, section, std::string(key), skipped + valueBegin,
             skipped + valueBegin + value.size(), skipped + LineEndFrom(text, std::min(at, size)),
             at < size && text.find_first_of("\r\n", at) != std::string_view::npos});
    }
    return read;
}

TOperatorText SettingsTextProblem(std::string_view text) {
    return ReadSettingsText(text).Problem;
}

bool IsSection(std::string_view section, std::string_view group) {
    // A named group must match exactly, so "General" as group does not cover the settings before
    // the first section; the empty group does.
    if (!group.empty())
        return section == group;
    constexpr std::string_view general = "general";
    return section.empty() ||
           std::equal(
               section.begin(), section.end(), general.begin(), general.end(),
               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> WrittenValue(std::string_view text, std::string_view group,
                                        std::string_view key) {
    const TSettingsText read = ReadSettingsText(text);
    std::optional<std::string> value;
    // Runs to the end so that the last one wins. An empty value gives an empty string, not
    // nothing.
    for (const TSettingLine& setting : read.Settings)
        if (IsSection(setting.Section, group) && setting.Key == key)
            value =
                std::string(text.substr(setting.ValueBegin, setting.ValueEnd - setting.ValueBegin));
    return value;
}

std::string WithValue(std::string_view text, std::string_view group, std::string_view key,
                      std::string_view written) {
    const TSettingsText read = ReadSettingsText(text);
    std::string result(text);
    // From the back, so the offsets before stay good.
    bool found = false;
    for (auto it = read.Settings.rbegin(); it != read.Settings.rend(); ++it) {
        if (!IsSection(it->Section, group) || it->Key != key)
            continue;
        result.replace(it->ValueBegin, it->ValueEnd - it->ValueBegin, written);
        found = true;
    }
    if (found)
        return result;
    // Reached only when nothing was replaced, so `result` still equals `text` and the offsets read
    // from it hold.
    const std::string line = std::string(key) + "=" + std::string(written) + "\n";
    // Below the last line of the group's last stretch: its last setting, or
    // its heading.
    std::optional<size_t> below;
    bool ended = true;
    for (const TSectionLine& section : read.Sections)
        if (IsSection(section.Name, group))
            below = section.LineEnd;
    for (const TSettingLine& setting : read.Settings) {
        // A setting moves the place only further down, so a later heading without settings keeps
        // it.
        if (IsSection(setting.Section, group) && (!below || setting.LineEnd > *below)) {
            below = setting.LineEnd;
            ended = setting.Ended;
        }
    }
    if (below) {
        // A line without its end needs one; one whose end a backslash took
        // into its value needs another.
        std::string lineEnd;
        if (!ended || (*below > 0 && result[*below - 1] != '\n' && result[*below - 1] != '\r'))
            lineEnd = "\n";
        // Each try is read back. After "LastPort=1\" at the end of the text, one "\n" is taken by
        // the backslash and the new key becomes part of that value; the second "\n" ends the line.
        // Two are the limit, so the loop ends even if `written` never reads back the same.
        for (;; lineEnd += "\n") {
            std::string inserted = result;
            inserted.insert(*below, lineEnd + line);
            if (WrittenValue(inserted, group, key) == written || lineEnd.size() > 1)
                return inserted;
        }
    }
    if (!result.empty() && result.back() != '\n')
        result += '\n';
    // Leaves an empty line before the heading, which also ends a last line whose backslash took
    // the line end before it.
    if (!result.empty())
        result += '\n';
    result += "[" + std::string(group.empty() ? "General" : group) + "]\n" + line;
    return result;
}
