// The settings values the program parses itself: the password digest and the
// settings text, on arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "passwords/FactoryPasswords.h"
#include "settingsfile/KnownSettings.h"
#include "settingsfile/SettingsText.h"

namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                    static_cast<int>(bytes.size()));
    return out;
}

std::string Encode(const TPasswordDigest& digest) {
    return "pbkdf2-sha256$" + std::to_string(digest.Iterations) + "$" + Base64(digest.Salt) + "$" +
           Base64(digest.Hash);
}

void CheckDigest(std::string_view text) {
    TPasswordDigest digest;
    if (!ParsePasswordDigest(text, digest)) {
        FUZZ_CHECK(!PasswordMatchesDigest("pelican", std::string(text)));
        return;
    }
    FUZZ_CHECK(digest.Iterations >= 1 && digest.Iterations <= MaxPasswordDigestIterations);
    FUZZ_CHECK(!digest.Salt.empty() && digest.Hash.size() == 32);
    // The fields written out again read back the same.
    const std::string again = Encode(digest);
    TPasswordDigest reread;
    FUZZ_CHECK(ParsePasswordDigest(again, reread));
    FUZZ_CHECK(reread.Iterations == digest.Iterations && reread.Salt == digest.Salt &&
               reread.Hash == digest.Hash);
    if (digest.Iterations <= 8)
        FUZZ_CHECK(PasswordMatchesDigest("pelican", std::string(text)) ==
                   PasswordMatchesDigest("pelican", again));
}

// A problem names a line the text has; text without one yields settings and
// sections in the file's order, each named, and a misplaced setting is one
// of those settings.
void CheckSettingsText(std::string_view text) {
    const TSettingsText read = ReadSettingsText(text);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!read.Problem.Empty()) {
        FUZZ_CHECK(read.Settings.empty() && read.Sections.empty());
        const std::string problem = ComposeText(read.Problem);
        if (problem.starts_with("line "))
            FUZZ_CHECK(std::stoll(problem.substr(5)) <= lines);
        return;
    }
    int last = 0;
    size_t lineEnd = 0;
    for (const TSettingLine& setting : read.Settings) {
        FUZZ_CHECK(setting.Line >= last && setting.Line <= lines);
        FUZZ_CHECK(!setting.Key.empty());
        FUZZ_CHECK(setting.ValueBegin <= setting.ValueEnd && setting.ValueEnd <= setting.LineEnd &&
                   setting.LineEnd <= text.size() && setting.LineEnd > lineEnd);
        last = setting.Line;
        lineEnd = setting.LineEnd;
    }
    last = 0;
    for (const TSectionLine& section : read.Sections) {
        FUZZ_CHECK(section.Line >= last && section.Line <= lines);
        last = section.Line;
    }
    for (const TMisplacedSetting& setting : MisplacedSettings(read)) {
        FUZZ_CHECK(!IsKnownSetting(setting.Section, setting.Key));
        FUZZ_CHECK(setting.BelongsIn.empty() || IsKnownSetting(setting.BelongsIn, setting.Key));
    }
    // A value set moves no other setting: each stays in its section, in its
    // order, and the new one reads back.
    const std::string written = WithValue(text, "Ports", "COM1", "/dev/x");
    const TSettingsText again = ReadSettingsText(written);
    FUZZ_CHECK(again.Problem.Empty());
    FUZZ_CHECK(WrittenValue(written, "Ports", "COM1") == "/dev/x");
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> after;
    for (const TSettingLine& setting : read.Settings)
        if (!(setting.Section == "Ports" && setting.Key == "COM1"))
            before.emplace_back(setting.Section, setting.Key);
    for (const TSettingLine& setting : again.Settings)
        if (!(setting.Section == "Ports" && setting.Key == "COM1"))
            after.emplace_back(setting.Section, setting.Key);
    FUZZ_CHECK(before == after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDigest(bytes);
    CheckSettingsText(bytes);
    CheckSettingsText("[Ports]\nCOM1=" + std::string(bytes));
    return 0;
}
