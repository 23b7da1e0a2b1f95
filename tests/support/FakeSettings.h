#pragma once
// The settings without a file and without Qt.
#include <map>
#include <optional>
#include <string>

#include "platform/SettingsStore.h"

class TMemorySettings final : public TSettingsStore {
  public:
    std::map<std::string, std::string> Values;
    // What FileProblem reports; empty: the settings can be relied on.
    std::string Problem;

    std::optional<std::string> Text(const std::string& key) const override {
        const auto found = Values.find(key);
        if (found == Values.end())
            return std::nullopt;
        return found->second;
    }
    TOperatorText FileProblem() const override {
        return Problem.empty() ? TOperatorText{} : Verbatim(Problem);
    }
    bool Store(const std::string& key, const std::string& value, std::string* error) override {
        if (!Problem.empty()) {
            if (error)
                *error = Problem;
            return false;
        }
        Values[key] = value;
        return true;
    }
};
