#pragma once
#include <span>
#include <string_view>

#include "texts/OperatorTexts.h"

// The texts of every layer up to this one: all that a session, its settings
// and its history may show. The event lines name a text; the process that
// watches finds it here by that name.
std::span<const TTextTable> SessionTextTables();

// The text called `name` among SessionTextTables(), or null.
const TTextDefinition* SessionTextNamed(std::string_view name);
