/*
 * Finds text definitions by name in the tables it is given, and composes a text and its arguments
 * into the string shown.
 */
#include "texts/OperatorTexts.h"

#include "texts/TextFormat.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otNone, "");
BW_TEXT(otVerbatim, "%1");

namespace {

constexpr const TTextDefinition* Texts[] = {&otNone, &otVerbatim};
// The two texts take n+1 and n+2, and this line reads n+3, so the difference less one is 2.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable OperatorTexts() {
    return Texts;
}

const TTextDefinition* FindText(std::span<const TTextTable> tables, std::string_view name) {
    for (const TTextTable& table : tables)
        for (const TTextDefinition* text : table)
            if (name == text->Name)
                return text;
    return nullptr;
}

std::string ComposeText(const TOperatorText& text) {
    // A null translator tests false below, so English is used at every depth.
    return ComposeText(text, nullptr);
}

// Nested texts are composed first, with the same translator, and fill their places as finished
// strings.
std::string ComposeText(const TOperatorText& text, const TTextTranslator& translate) {
    std::vector<std::string> arguments;
    arguments.reserve(text.Arguments.size());
    for (const TTextArgument& argument : text.Arguments)
        arguments.push_back(argument.Nested() ? ComposeText(*argument.Nested(), translate)
                                              : argument.Words());
    const char* source = text.Id.Source();
    return FormatText(translate ? translate(text.Id, source) : std::string(source), arguments);
}
