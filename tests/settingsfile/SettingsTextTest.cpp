/*
 * Runs tables of settings texts through the reader, the check for misplaced keys and the writer of
 * a single value, and compares the results with texts written out by hand. ReadSettingsText yields
 * setting lines and section lines with their line numbers, or a problem; MisplacedSettings works
 * on that result, while WithValue and WrittenValue work on the raw text. The tables for misplaced
 * keys and for writing therefore first require that the reader accepts their text. Results are
 * flattened into strings such as "2 [Ports] COM1", so a failing row shows its difference in plain
 * text.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "settingsfile/KnownSettings.h"
#include "settingsfile/SettingsText.h"

namespace {

// Starts from a fixed state, so the 400 bytes are the same in every run and a failure can be
// repeated.
std::string RandomBytes() {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, which is the generator's modulus.
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after very short
        // cycles.
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// "<line> [<section>] <key>" for each setting, "<line> [<section>]" for each
// section line, in the file's order.
std::vector<std::string> Lines(const TSettingsText& read) {
    // Merges two lists that are each in ascending order of line. The merged text shows a section
    // that was opened twice, or one without settings, which the settings alone would not.
    std::vector<std::string> lines;
    size_t setting = 0;
    size_t section = 0;
    while (setting < read.Settings.size() || section < read.Sections.size()) {
        // A section goes first if no settings are left or if its line is not below the next
        // setting's. The order of the tests matters: each list's end is checked before its element
        // is read. The other branch is reached only while settings remain, because the loop
        // condition rules out both lists being used up.
        if (section < read.Sections.size() &&
            (setting == read.Settings.size() ||
             read.Sections[section].Line <= read.Settings[setting].Line)) {
            const TSectionLine& s = read.Sections[section++];
            lines.push_back(std::to_string(s.Line) + " [" + s.Name + "]");
        } else {
            const TSettingLine& s = read.Settings[setting++];
            lines.push_back(std::to_string(s.Line) + " [" + s.Section + "] " + s.Key);
        }
    }
    return lines;
}

TEST(SettingsText, ReadsSectionsAndKeysAndRefusesWhatTheIniReaderWouldMisreadSilently) {
    struct Row {
        const char* name;
        // A std::string and not a char pointer, because one row holds a NUL byte. That row gives
        // its length, 20, which runs up to and including the NUL; without it the text would end
        // one byte earlier and be accepted.
        std::string text;
        std::vector<std::string> lines;
        const char* problem; // part of the reason; empty: accepted
    };
    const Row rows[] = {
        {"empty", "", {}, ""},
        {"blank lines and comments", "\n  \n; note\n# note\n", {}, ""},
        {"sections and settings",
         "[General]\nApplicationPassword=x$1\n[Ports]\nCOM1 = /dev/a\n",
         {"1 [General]", "2 [General] ApplicationPassword", "3 [Ports]", "4 [Ports] COM1"},
         ""},
        {"a setting before any section",
         "BootPassword=x\n[Ports]\n",
         {"1 [] BootPassword", "2 [Ports]"},
         ""},
        {"a value with commas",
         "[Ports]\nCOM1=/dev/serial/by-id/a,x\n",
         {"1 [Ports]", "2 [Ports] COM1"},
         ""},
        {"a quoted value", "[Ports]\nCOM1=\"/dev/a;b,c\"\n", {"1 [Ports]", "2 [Ports] COM1"}, ""},
        {"an escaped quote", "[Ports]\nCOM1=/dev/a\\\"b\n", {"1 [Ports]", "2 [Ports] COM1"}, ""},
        {"a comment behind a value",
         "[Ports]\nCOM1=/dev/a ; the cable\n",
         {"1 [Ports]", "2 [Ports] COM1"},
         ""},
        {"a comment behind a section",
         "[Ports] ; the bench\nCOM1=/dev/a\n",
         {"1 [Ports]", "2 [Ports] COM1"},
         ""},
        {"a value running on after a backslash",
         "[Ports]\nCOM1=/dev/a\\\nb\nCOM2=/dev/c\n",
         {"1 [Ports]", "2 [Ports] COM1", "4 [Ports] COM2"},
         ""},
        {"CR LF line ends", "[Ports]\r\nCOM1=/dev/a\r\n", {"1 [Ports]", "2 [Ports] COM1"}, ""},
        {"byte order mark",
         "\xEF\xBB\xBF[Ports]\nCOM1=/dev/a\n",
         {"1 [Ports]", "2 [Ports] COM1"},
         ""},
        {"UTF-8 in a value",
         "[Ports]\nCOM1=/dev/serial/by-id/usb-\xC3\xA9\n",
         {"1 [Ports]", "2 [Ports] COM1"},
         ""},
        {"a section opened twice",
         "[Ports]\nCOM1=a\n[Window]\n[Ports]\nCOM2=b\n",
         {"1 [Ports]", "2 [Ports] COM1", "3 [Window]", "4 [Ports]", "5 [Ports] COM2"},
         ""},
        {"quote left open",
         "[Ports]\nCOM1=\"/dev/a\nCOM2=/dev/b\n[General]\nBootPassword=x\n",
         {},
         "line 2 opens a quote"},
        {"quote closed on a later line",
         "[Ports]\nCOM1=\"/dev/a\nCOM2=\"\n",
         {},
         "line 2 opens a quote"},
        {"not UTF-8", "[Ports]\nCOM1=/dev/\xFF\xFE\n", {}, "not UTF-8"},
        {"a surrogate in UTF-8's form", "[Ports]\nCOM1=/dev/\xED\xA0\x80\n", {}, "not UTF-8"},
        {"an overlong form", "[Ports]\nCOM1=/dev/\xC0\xAF\n", {}, "not UTF-8"},
        {"NUL byte", std::string("[Ports]\nCOM1=/dev/a\0b\n", 20), {}, "line 2 holds a control"},
        {"DEL byte", "[Ports]\n\nCOM1=/dev/a\x7F\n", {}, "line 3 holds a control"},
        {"random bytes", RandomBytes(), {}, "UTF-8"},
        {"a bare word", "[Ports]\nhello\nCOM1=/dev/a\n", {}, "line 2 is neither"},
        {"section not closed", "\n[Ports\nCOM1=/dev/a\n", {}, "line 2 opens a section"},
        {"text after a section", "[Ports] x\n", {}, "line 1 has text after"},
        {"value without a name", "[Ports]\n =/dev/a\n", {}, "line 2 has a value without"},
        {"a comment ended by a lone CR",
         "[Ports]\nCOM1=/dev/a ;\r[General\n",
         {},
         "opens a section name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TSettingsText read = ReadSettingsText(row.text);
        const std::string problem = ComposeText(read.Problem);
        // The check that returns just the problem must give the same answer as the full reading,
        // for accepted and refused texts alike.
        EXPECT_EQ(ComposeText(SettingsTextProblem(row.text)), problem);
        // Empty needs its own branch: find with an empty text succeeds at position 0 of any
        // string, so an accepted row would pass with any problem.
        if (*row.problem == '\0')
            EXPECT_TRUE(problem.empty()) << problem;
        else
            EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
        EXPECT_EQ(Lines(read), row.lines);
    }
}

TEST(KnownSettings, NamesEverySettingThatMeansNothingWhereItStands) {
    struct Row {
        const char* name;
        std::string text;
        // "<line> <key> in [<section>] belongs in [<section>]" for each.
        std::vector<std::string> misplaced;
    };
    // An empty "belongs in []" means that no section reads the key. Settings before the first
    // section count as general ones, and [general] is taken for [General], but [ports] is not
    // taken for [Ports]. A port is COM and a number without a leading zero, so COM100 is known and
    // COM01 is not. A slot's key needs something before "-usb-", which "-usb-0:1" lacks.
    const Row rows[] = {
        {"every known setting where it is read",
         "ApplicationPassword=a\n[general]\nBootPassword=b\n[Ports]\nCOM1=/dev/a\nCOM64=/dev/b\n"
         "COM100=/dev/c\n[Window]\nLastPort=COM1\n[Bench]\nAutoStart=true\n"
         "[History]\nDatabase=postgresql://h/d\nStation=Bench 3\n[Support]\nWireTrace=true\n",
         {}},
        {"the hands-free bench asked for under the window",
         "[Window]\nLastPort=COM1\nAutoStart=true\n",
         {"3 AutoStart in [Window] belongs in [Bench]"}},
        {"a port added below the window's section, which its own write put last",
         "[Ports]\nCOM1=/dev/a\n\n[Window]\nLastPort=COM1\nCOM5=/dev/b\n",
         {"6 COM5 in [Window] belongs in [Ports]"}},
        {"a password under the ports",
         "[Ports]\nBootPassword=x\n",
         {"2 BootPassword in [Ports] belongs in [General]"}},
        {"a port before any section",
         "COM2=/dev/a\n[Ports]\n",
         {"1 COM2 in [] belongs in [Ports]"}},
        {"a name the program never reads",
         "[Window]\nLastPort=COM1\nGeometry=1,2\n",
         {"3 Geometry in [Window] belongs in []"}},
        {"a section the program never reads",
         "[Serial]\nCOM1=/dev/a\n",
         {"2 COM1 in [Serial] belongs in [Ports]"}},
        {"not a port number",
         "[Ports]\nCOM=/dev/a\nCOM01=/dev/b\nCOMx=/dev/c\ncom1=/dev/d\n",
         {"2 COM in [Ports] belongs in []", "3 COM01 in [Ports] belongs in []",
          "4 COMx in [Ports] belongs in []", "5 com1 in [Ports] belongs in []"}},
        {"a section's name in another case",
         "[ports]\nCOM1=/dev/a\n",
         {"2 COM1 in [ports] belongs in [Ports]"}},
        // Their keys hold ':', '-' and '.', which the reader must keep whole.
        {"slots named by their USB paths",
         "[Slots]\npci-0000:00:14.0-usb-0:2.1:1.0=Slot 3\n"
         "platform-xhci-hcd.0-usb-0:1:1.0 = Bench left\n",
         {}},
        {"a slot named under the ports",
         "[Ports]\npci-0000:00:14.0-usb-0:2:1.0=Slot 1\n",
         {"2 pci-0000:00:14.0-usb-0:2:1.0 in [Ports] belongs in [Slots]"}},
        {"not a USB path",
         "[Slots]\nCOM1=Slot 1\n-usb-0:1=Slot 2\nSlot 3=pci-0000:00:14.0-usb-0:3:1.0\n",
         {"2 COM1 in [Slots] belongs in [Ports]", "3 -usb-0:1 in [Slots] belongs in []",
          "4 Slot 3 in [Slots] belongs in []"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TSettingsText read = ReadSettingsText(row.text);
        // A refused text has no settings and so nothing misplaced; without this check a row that
        // expects none would pass for the wrong reason.
        ASSERT_TRUE(read.Problem.Empty()) << ComposeText(read.Problem);
        std::vector<std::string> misplaced;
        for (const TMisplacedSetting& setting : MisplacedSettings(read))
            misplaced.push_back(std::to_string(setting.Line) + " " + setting.Key + " in [" +
                                setting.Section + "] belongs in [" + setting.BelongsIn + "]");
        EXPECT_EQ(misplaced, row.misplaced);
    }
}

TEST(KnownSettings, TheWarningNamesTheFileTheLineTheKeyAndWhereItBelongs) {
    const TSettingsText read =
        ReadSettingsText("[Ports]\nCOM1=/dev/a\n[Window]\nLastPort=COM1\nCOM5=/dev/b\nZoom=2\n");
    const std::vector<TMisplacedSetting> misplaced = MisplacedSettings(read);
    // Ends the test before the two elements are indexed below.
    ASSERT_EQ(misplaced.size(), 2u);
    EXPECT_EQ(ComposeText(MisplacedSettingText("/home/op/brantwick.ini", misplaced[0])),
              "/home/op/brantwick.ini, line 5: COM5 means nothing under [Window] and is not "
              "read; it belongs under [Ports].");
    // Zoom belongs nowhere, so the sentence ends without naming a section to move it to.
    EXPECT_EQ(ComposeText(MisplacedSettingText("/home/op/brantwick.ini", misplaced[1])),
              "/home/op/brantwick.ini, line 6: Zoom means nothing under [Window] and is not read.");
    // Built by hand with an empty section, as for a setting above the first section line. The
    // warning calls that place [General], since an empty pair of brackets would tell the operator
    // nothing.
    const TMisplacedSetting beforeAnySection{1, "", "COM2", "Ports"};
    EXPECT_EQ(ComposeText(MisplacedSettingText("f.ini", beforeAnySection)),
              "f.ini, line 1: COM2 means nothing under [General] and is not read; it belongs "
              "under [Ports].");
}

TEST(SettingsText, AValueSetMovesNothingElse) {
    struct Row {
        const char* name;
        std::string text;
        // Empty for a general setting, which may stand before the first section or under
        // [general]; if the file has neither place, a [General] section is added.
        const char* group;
        const char* key;
        std::string expected;
    };
    // A new key goes right below the last setting of its section, or below the section line if
    // there is none; a new section goes to the end after a blank line. The rows with a backslash
    // need two line ends before COM2: in "COM1=a\" the first is taken into COM1's value and the
    // second ends it. With one, COM2=v would become part of COM1. Replacing such a value removes
    // the lines it ran on over as well.
    const Row rows[] = {
        {"an empty file", "", "Window", "LastPort", "[Window]\nLastPort=v\n"},
        {"a new section after the others, in their order",
         "[Window]\nLastPort=COM2\n[Ports]\nCOM1=/dev/a\n", "History", "Station",
         "[Window]\nLastPort=COM2\n[Ports]\nCOM1=/dev/a\n\n[History]\nStation=v\n"},
        {"a file without a last line end", "[Ports]\nCOM1=/dev/a", "Window", "LastPort",
         "[Ports]\nCOM1=/dev/a\n\n[Window]\nLastPort=v\n"},
        {"a new key below the last of its section, a misplaced one left where it is",
         "[Ports]\nCOM1=/dev/a\n\n[Window]\nLastPort=COM1\nCOM5=/dev/b\n", "Ports", "COM2",
         "[Ports]\nCOM1=/dev/a\nCOM2=v\n\n[Window]\nLastPort=COM1\nCOM5=/dev/b\n"},
        {"a new key in a section without any", "[Ports]\n; none yet\n[Window]\n", "Ports", "COM2",
         "[Ports]\nCOM2=v\n; none yet\n[Window]\n"},
        {"a value replaced, its spacing and comment kept",
         "; bench 3\n[Window]\nLastPort = COM1 ; last time\n", "Window", "LastPort",
         "; bench 3\n[Window]\nLastPort = v ; last time\n"},
        {"a value running on over a backslash", "[Ports]\nCOM1=/dev/a\\\nb\nCOM2=c\n", "Ports",
         "COM1", "[Ports]\nCOM1=v\nCOM2=c\n"},
        {"every line of a key that stands twice", "[Ports]\nCOM1=a\n[Window]\n[Ports]\nCOM1=b\n",
         "Ports", "COM1", "[Ports]\nCOM1=v\n[Window]\n[Ports]\nCOM1=v\n"},
        {"the same key in another section untouched", "[Window]\nCOM1=a\n", "Ports", "COM1",
         "[Window]\nCOM1=a\n\n[Ports]\nCOM1=v\n"},
        {"a general setting before the first section", "BootPassword=a\n[Ports]\nCOM1=b\n", "",
         "ApplicationPassword", "BootPassword=a\nApplicationPassword=v\n[Ports]\nCOM1=b\n"},
        {"a general setting under [general]", "[Ports]\nCOM1=b\n[general]\nBootPassword=a\n", "",
         "BootPassword", "[Ports]\nCOM1=b\n[general]\nBootPassword=v\n"},
        {"a general setting where there is none", "[Ports]\nCOM1=b\n", "", "BootPassword",
         "[Ports]\nCOM1=b\n\n[General]\nBootPassword=v\n"},
        {"lone CR line ends", "[Ports]\rCOM1=a\r", "Ports", "COM2", "[Ports]\rCOM1=a\rCOM2=v\n"},
        {"a last line whose end a backslash took into its value", "[Ports]\nCOM1=a\\\n", "Ports",
         "COM2", "[Ports]\nCOM1=a\\\n\nCOM2=v\n"},
        {"a last line ending in a backslash", "[Ports]\nCOM1=a\\", "Ports", "COM2",
         "[Ports]\nCOM1=a\\\n\nCOM2=v\n"},
        {"CR LF line ends and a byte order mark", "\xEF\xBB\xBF[Window]\r\nLastPort=COM1\r\n",
         "Window", "LastPort", "\xEF\xBB\xBF[Window]\r\nLastPort=v\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(ReadSettingsText(row.text).Problem.Empty());
        // Each row writes the same short value, so the expected text differs from the input by
        // that value and whatever lines had to be added.
        const std::string written = WithValue(row.text, row.group, row.key, "v");
        EXPECT_EQ(written, row.expected);
        // Reads the value back from the new text, which shows that it landed where a reader of
        // that section and key finds it.
        EXPECT_EQ(WrittenValue(written, row.group, row.key), "v");
    }
    // The value comes back as it is written, quotes included. The semicolon inside the quotes
    // belongs to it, while the one behind them starts a comment and is left out with the blank
    // before it.
    EXPECT_EQ(WrittenValue("[Ports]\nCOM1 = \"/dev/a;b\" ; cable\n", "Ports", "COM1"),
              "\"/dev/a;b\"");
    // The key exists, but in another section. That gives no value at all, which differs from a key
    // that is set to an empty one.
    EXPECT_EQ(WrittenValue("[Ports]\nCOM1=a\n", "Window", "COM1"), std::nullopt);
}

} // namespace
