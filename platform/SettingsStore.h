#pragma once
#include <optional>
#include <string>
#include <vector>

#include "texts/OperatorTexts.h"

// One of the files settings read from several come from, as seen for one key.
struct TSettingsLayer {
    std::string Path;
    // The file Store writes.
    bool Written = false;
    bool HoldsKey = false;
    // Empty while the file is sound or absent; else why it cannot be relied on.
    TOperatorText Problem;
};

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
    // Settings that do not stand where anything reads them, for the operator
    // and the log; they are no reason to stop.
    virtual std::vector<TOperatorText> Notices() const { return {}; }
    // For settings read from several files: each as seen for `key`, the
    // system-wide ones in their order with the written file among them where
    // it is one, else last. Empty for settings of one file.
    virtual std::vector<TSettingsLayer> SystemFirstLayers(const std::string& key) const {
        (void)key;
        return {};
    }
};
