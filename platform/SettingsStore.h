#pragma once
#include <optional>
#include <string>

#include "texts/OperatorTexts.h"

// The program's settings as the core sees them: values by key ("Ports/COM1",
// "ApplicationPassword"), and whether the file they come from can be relied on.
class TSettingsStore {
  public:
    virtual ~TSettingsStore() = default;
    // The value as written in the file; nothing when the key is absent.
    virtual std::optional<std::string> Text(const std::string& key) const = 0;
    // Empty while the settings can be relied on; otherwise "<file>: <why not>".
    virtual TOperatorText FileProblem() const = 0;
    // False, with the reason in `error`, when the value did not reach the file.
    virtual bool Store(const std::string& key, const std::string& value, std::string* error) = 0;
};
