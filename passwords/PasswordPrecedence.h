#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "texts/OperatorTexts.h"

// Which factory password digest counts when the settings come from several
// files: the first file to hold one, system-wide files first, so a digest an
// administrator put in /etc/xdg cannot be replaced by a user's own file. The
// written file stands among the system-wide ones where it is one of them.

// The index of the layer whose digest counts, or layers.size() when none holds one.
size_t PasswordHolder(const std::vector<TSettingsLayer>& layers);

// Empty, or why the written file's digest for `setting` is not used.
TOperatorText PasswordSettingNotice(const TSettingsStore& settings, const char* setting);
// Empty, or why a digest stored for `setting` would not count.
std::string PasswordSettingOverride(const TSettingsStore& settings, const char* setting);
// Empty, or "<file>: <why>" for the first file a digest is looked for in
// before it is found that cannot be relied on or that others may change.
TOperatorText PasswordFilesProblem(const TSettingsStore& settings);
