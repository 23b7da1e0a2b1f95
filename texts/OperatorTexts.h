#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Marks a source text for Qt's lupdate (told to read it as QT_TRANSLATE_NOOP)
// without the core knowing Qt.
#define BW_TRANSLATE_NOOP(context, text) text

inline constexpr char OperatorTextContext[] = "OperatorText";

// One text the operator may read: its stable name, which the event lines carry
// from one process to another, and its English source with its numbered
// places. Each layer declares the texts it shows in its own *Texts.h and
// defines them with BW_TEXT in the .cpp beside it, so that a changed text
// rebuilds only the files that show it. The name is the identifier of the
// definition, e.g. "otWrongPassword". Never copied: an id holds the address
// of the one definition, and a copy's would not outlive it.
struct TTextDefinition {
    constexpr TTextDefinition(const char* name, const char* source) : Name(name), Source(source) {}
    TTextDefinition(const TTextDefinition&) = delete;
    TTextDefinition& operator=(const TTextDefinition&) = delete;

    const char* Name;
    const char* Source;
};

// No text: an empty line.
extern const TTextDefinition otNone;
// "%1": words that come from elsewhere (the system, the settings).
extern const TTextDefinition otVerbatim;

// Which text: its definition, one object in the whole program, so two ids are
// the same text exactly when they point at the same definition.
class TTextId {
  public:
    constexpr TTextId() : m_Definition(&otNone) {}
    constexpr TTextId(const TTextDefinition& definition) : m_Definition(&definition) {}
    // A definition made for the moment would be gone before the id.
    TTextId(const TTextDefinition&&) = delete;

    const TTextDefinition& Definition() const { return *m_Definition; }
    const char* Name() const { return m_Definition->Name; }
    const char* Source() const { return m_Definition->Source; }
    bool operator==(const TTextId&) const = default;

  private:
    const TTextDefinition* m_Definition;
};

// Defines a text its layer's header declares. Each definition counts itself
// (__COUNTER__), so that the file's table can be checked to list them all.
#define BW_TEXT(id, source)                                                                        \
    const TTextDefinition id{#id, source};                                                         \
    static_assert(__COUNTER__ >= 0)

// The texts of one layer, for finding one by its name.
using TTextTable = std::span<const TTextDefinition* const>;

// otNone and otVerbatim.
TTextTable OperatorTexts();

// The text called `name` in one of `tables`, or null.
const TTextDefinition* FindText(std::span<const TTextTable> tables, std::string_view name);

struct TOperatorText;

// What fills one place of a text: words from elsewhere (a number, a device,
// the system's words), shown as they are, or another text of the table,
// composed in the same language as the text around it.
class TTextArgument {
  public:
    // Defined below, where a text is complete: its vector may not be made
    // or used before.
    TTextArgument(std::string words);
    TTextArgument(const char* words);
    TTextArgument(TOperatorText text);

    // The nested text, or null for words.
    const TOperatorText* Nested() const;
    const std::string& Words() const { return m_Words; }
    bool operator==(const TTextArgument& other) const;

  private:
    std::string m_Words;
    // Holds the one nested text, if any: a text cannot hold itself directly.
    std::vector<TOperatorText> m_Nested;
};

// A text as the operator will read it: which one, and what fills its places.
struct TOperatorText {
    TTextId Id;
    std::vector<TTextArgument> Arguments;

    bool Empty() const { return Id == otNone; }
    bool operator==(const TOperatorText&) const = default;
};

inline TTextArgument::TTextArgument(std::string words) : m_Words(std::move(words)) {}
inline TTextArgument::TTextArgument(const char* words) : m_Words(words) {}
inline TTextArgument::TTextArgument(TOperatorText text) : m_Nested{std::move(text)} {}

inline const TOperatorText* TTextArgument::Nested() const {
    return m_Nested.empty() ? nullptr : &m_Nested.front();
}

inline bool TTextArgument::operator==(const TTextArgument& other) const {
    return m_Words == other.m_Words && m_Nested == other.m_Nested;
}

inline TOperatorText Text(TTextId id, std::vector<TTextArgument> arguments = {}) {
    return {id, std::move(arguments)};
}

// Words from elsewhere as a text of their own.
inline TOperatorText Verbatim(std::string words) {
    return {otVerbatim, {std::move(words)}};
}

// The English source of `id`, with its numbered places.
inline const char* SourceText(TTextId id) {
    return id.Source();
}

// Gives the translation of a source text, or the source itself.
using TTextTranslator = std::function<std::string(TTextId id, const char* source)>;

// In English: the update log, --json and the history keep these.
std::string ComposeText(const TOperatorText& text);
// For the screen, through the front end's translation.
std::string ComposeText(const TOperatorText& text, const TTextTranslator& translate);
