#include "passwords/PasswordPrecedence.h"

#include "passwords/FactoryPasswords.h"

size_t PasswordHolder(const std::vector<TSettingsLayer>& layers) {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].HoldsKey)
            return i;
    return layers.size();
}

namespace {

const TSettingsLayer* Written(const std::vector<TSettingsLayer>& layers) {
    for (const TSettingsLayer& layer : layers)
        if (layer.Written)
            return &layer;
    return nullptr;
}

} // namespace

TOperatorText PasswordSettingNotice(const TSettingsStore& settings, const char* setting) {
    const std::vector<TSettingsLayer> layers = settings.SystemFirstLayers(setting);
    const size_t holder = PasswordHolder(layers);
    const TSettingsLayer* written = Written(layers);
    if (holder == layers.size() || !written || &layers[holder] == written || !written->HoldsKey)
        return {};
    return Text(otPasswordSettingUnused, {setting, written->Path, layers[holder].Path});
}

std::string PasswordSettingOverride(const TSettingsStore& settings, const char* setting) {
    const std::vector<TSettingsLayer> layers = settings.SystemFirstLayers(setting);
    const size_t holder = PasswordHolder(layers);
    const TSettingsLayer* written = Written(layers);
    if (holder == layers.size() || !written || &layers[holder] == written)
        return {};
    return std::string(setting) + " is set for every user in " + layers[holder].Path +
           ", which holds over " + written->Path;
}

TOperatorText PasswordFilesProblem(const TSettingsStore& settings) {
    for (const char* setting : {ApplicationPasswordSetting, BootPasswordSetting}) {
        for (const TSettingsLayer& layer : settings.SystemFirstLayers(setting)) {
            const TOperatorText& problem =
                layer.Problem.Empty() ? layer.TrustProblem : layer.Problem;
            if (!problem.Empty())
                return Text(otFileProblem, {layer.Path, problem});
            if (layer.HoldsKey)
                break;
        }
    }
    return {};
}
