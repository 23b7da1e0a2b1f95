/*
 * Decides which settings layer supplies a password digest and whether the files consulted can be
 * relied on. The layers come from the settings store, system-wide ones first, and the first that
 * holds the key wins. The notice and the override compare that holder with the written layer,
 * while the file check walks the same order and ends at the holder.
 */
#include "passwords/PasswordPrecedence.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordTexts.h"
#include "texts/PlatformTexts.h"

size_t PasswordHolder(const std::vector<TSettingsLayer>& layers) {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].HoldsKey)
            return i;
    return layers.size();
}

namespace {

// The pointer leads into `layers`, so it lasts only as long as the caller's vector, and its
// address can be compared with that of the holder. Null when no layer is the written one.
const TSettingsLayer* Written(const std::vector<TSettingsLayer>& layers) {
    for (const TSettingsLayer& layer : layers)
        if (layer.Written)
            return &layer;
    return nullptr;
}

// Only this user and root may change a file whose password digests count;
// a sticky folder (/tmp) keeps others from replacing a file they do not own.
TOperatorText TrustProblem(const std::string& path) {
    const uid_t self = ::geteuid();
    const auto foreign = [self](uid_t owner) { return owner != self && owner != 0; };
    // Group write permission counts as others' too, whoever belongs to the group.
    constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;
    struct stat file {};
    // stat follows links, so the target is judged. A missing file is no problem in itself, but its
    // folder is still checked, as someone could create the file there.
    if (::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
        ((file.st_mode & OthersWrite) != 0 || foreign(file.st_uid)))
        return Text(otSettingsOthersMayChange);
    std::error_code error;
    // Made absolute first, since a bare file name has an empty parent path and the folder check
    // would be skipped.
    const std::string folderName =
        std::filesystem::absolute(path, error).lexically_normal().parent_path().string();
    struct stat folder {};
    if (::stat(folderName.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
        (foreign(folder.st_uid) ||
         ((folder.st_mode & OthersWrite) != 0 && (folder.st_mode & S_ISVTX) == 0)))
        return Text(otSettingsFolderOthersMayChange);
    return {};
}

} // namespace

TOperatorText PasswordSettingNotice(const TSettingsStore& settings, const char* setting) {
    const std::vector<TSettingsLayer> layers = settings.SystemFirstLayers(setting);
    const size_t holder = PasswordHolder(layers);
    const TSettingsLayer* written = Written(layers);
    // Only a digest that is present in the written file and loses to an earlier layer deserves a
    // notice.
    if (holder == layers.size() || !written || &layers[holder] == written || !written->HoldsKey)
        return {};
    return Text(otPasswordSettingUnused, {setting, written->Path, layers[holder].Path});
}

std::string PasswordSettingOverride(const TSettingsStore& settings, const char* setting) {
    const std::vector<TSettingsLayer> layers = settings.SystemFirstLayers(setting);
    const size_t holder = PasswordHolder(layers);
    const TSettingsLayer* written = Written(layers);
    // Unlike the notice, this does not ask whether the written file holds the key: the question is
    // about a digest yet to be stored there.
    if (holder == layers.size() || !written || &layers[holder] == written)
        return {};
    return std::string(setting) + " is set for every user in " + layers[holder].Path +
           ", which holds over " + written->Path;
}

TOperatorText PasswordFilesProblem(const TSettingsStore& settings) {
    for (const char* setting : {ApplicationPasswordSetting, BootPasswordSetting}) {
        for (const TSettingsLayer& layer : settings.SystemFirstLayers(setting)) {
            const TOperatorText problem =
                layer.Problem.Empty() ? TrustProblem(layer.Path) : layer.Problem;
            if (!problem.Empty())
                return Text(otFileProblem, {layer.Path, problem});
            // Later layers cannot change which digest counts, so their state does not matter. When
            // no layer holds the key, all of them are checked.
            if (layer.HoldsKey)
                break;
        }
    }
    return {};
}
