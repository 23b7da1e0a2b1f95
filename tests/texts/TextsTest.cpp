#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "download/DownloadTexts.h"
#include "link/LinkTexts.h"
#include "qt/TextRegistry.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "tests/support/EveryText.h"
#include "texts/PlatformTexts.h"
#include "texts/TextFormat.h"

namespace {

TEST(FormatText, FillsNumberedPlacesInAnyOrder) {
    const struct {
        const char* name;
        const char* pattern;
        std::vector<std::string> arguments;
        const char* expected;
    } rows[] = {
        {"in order", "%1 of %2", {"2", "4"}, "2 of 4"},
        {"moved by a translation", "%2 von %1", {"4", "2"}, "2 von 4"},
        {"a place twice", "%1/%1", {"x"}, "x/x"},
        {"the ninth place", "%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
        {"only one digit is a place", "%10", {"x"}, "x0"},
        {"a percent sign", "100%% at %1", {"COM3"}, "100% at COM3"},
        {"a missing argument stays empty", "%1 of %2", {"2"}, "2 of "},
        {"no arguments at all", "%1: %2", {}, ": "},
        {"not a place", "%0 %a 5%", {"x"}, "%0 %a 5%"},
        {"words are not read for places", "%1 then %2", {"%2", "b"}, "%2 then b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatText(row.pattern, row.arguments), row.expected);
    }
}

// A failure as the session builds it: a text whose places hold texts of
// other layers, one of them with words of its own.
TOperatorText NoResponseInTheLoader() {
    return Text(otNoResponseAt,
                {Text(otCodeDownloadInSentence), Text(otWherePair, {Text(otImageLoader), "3"})});
}

TEST(ComposeText, InEnglishNestsTextsAndKeepsWordsAsTheyAre) {
    const struct {
        const char* name;
        TOperatorText text;
        const char* expected;
    } rows[] = {
        {"nested texts", NoResponseInTheLoader(),
         "Communication problem during code download: the radio stopped answering (Loader, pair "
         "3)."},
        {"no text", TOperatorText{}, ""},
        {"verbatim words with a place in them", Verbatim("50%% done, %1"), "50%% done, %1"},
        {"a missing argument", Text(otFilesNotWrittenTo, {"/tmp/w"}),
         "Could not write the embedded files to the working folder /tmp/w: ."},
        {"a box line", Text(otBoxLine, {Text(otCaptionConfirm), Verbatim("Quit?")}),
         "Confirm: Quit?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ComposeText(row.text), row.expected);
    }
}

TEST(ComposeText, InGermanTranslatesEveryNestedTextButNotTheWords) {
    const TTranslations german("de_DE");
    ASSERT_TRUE(german.Found());
    const TTextTranslator translate = OperatorTextTranslator();
    const struct {
        const char* name;
        TOperatorText text;
        const char* expected;
    } rows[] = {
        {"nested texts", NoResponseInTheLoader(),
         "Kommunikationsproblem beim Code-Download: Das Funkgerät antwortet nicht mehr (Loader, "
         "Paar 3)."},
        {"no text", TOperatorText{}, ""},
        // Words from elsewhere stay in their language, even where they read
        // like a text of the table.
        {"verbatim words", Verbatim("Update stopped."), "Update stopped."},
        {"a text with the same words", Text(otUpdateStopped), "Update abgebrochen."},
        {"a missing argument", Text(otFilesNotWrittenTo, {"/tmp/w"}),
         "Die eingebetteten Dateien konnten nicht in den Arbeitsordner /tmp/w geschrieben werden: "
         "."},
        {"a box line", Text(otBoxLine, {Text(otWrongPassword), Verbatim("x")}),
         "Das Passwort ist nicht das Werkspasswort.: x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ComposeText(row.text, translate), row.expected);
    }
    // The log and --json keep the English whatever the screen shows.
    EXPECT_EQ(ComposeText(NoResponseInTheLoader()),
              "Communication problem during code download: the radio stopped answering (Loader, "
              "pair 3).");
}

// The translator sees each text once, the outer one with the nested texts
// already filled in its own language.
TEST(ComposeText, AsksTheTranslatorForEachTextByItsDefinition) {
    std::vector<std::string> asked;
    const TTextTranslator translate = [&](TTextId id, const char* source) {
        asked.push_back(id.Name());
        EXPECT_STREQ(source, id.Source());
        return std::string("<") + source + ">";
    };
    EXPECT_EQ(ComposeText(Text(otWherePair, {Text(otImageLoader), "3"}), translate),
              "<<Loader>, pair 3>");
    EXPECT_EQ(asked, (std::vector<std::string>{"otImageLoader", "otWherePair"}));
}

TEST(TextId, IsItsDefinitionAndNoOther) {
    EXPECT_EQ(TTextId(), otNone);
    EXPECT_TRUE(TOperatorText{}.Empty());
    EXPECT_FALSE(Text(otVerbatim).Empty());
    EXPECT_EQ(TTextId(otWrongPassword), otWrongPassword);
    EXPECT_NE(TTextId(otWrongPassword), otNoPasswordGiven);
    // Two definitions are two texts even where their English reads alike.
    const TTextDefinition twin{"twin", otWrongPassword.Source};
    EXPECT_NE(TTextId(twin), otWrongPassword);
    EXPECT_STREQ(TTextId(otWrongPassword).Name(), "otWrongPassword");
}

TEST(TextRegistry, EveryNameIsUniqueAndFindsItsText) {
    const std::vector<TTextTable> tables = EveryTextTable();
    std::set<std::string> names;
    size_t count = 0;
    for (const TTextTable& table : tables)
        for (const TTextDefinition* text : table) {
            ++count;
            SCOPED_TRACE(text->Name);
            ASSERT_NE(text->Source, nullptr);
            EXPECT_TRUE(names.insert(text->Name).second) << "a second text of that name";
            EXPECT_EQ(FindText(tables, text->Name), text);
        }
    EXPECT_EQ(names.size(), count);
    EXPECT_EQ(FindText(tables, "otNoSuchText"), nullptr);
    EXPECT_EQ(FindText(tables, ""), nullptr);
}

TEST(TextRegistry, TheSessionsTablesFindEveryTextOfTheirLayers) {
    for (const TTextTable& table : SessionTextTables())
        for (const TTextDefinition* text : table) {
            SCOPED_TRACE(text->Name);
            EXPECT_EQ(SessionTextNamed(text->Name), text);
        }
    // One of each layer's, for what the event lines carry most.
    for (const TTextDefinition* text :
         {&otNone, &otVerbatim, &otCodeDownload, &otNoResponseAt, &otErasePause, &otWrongPassword})
        EXPECT_EQ(SessionTextNamed(text->Name), text) << text->Name;
}

} // namespace
