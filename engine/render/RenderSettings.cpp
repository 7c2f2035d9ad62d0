#include "engine/render/RenderSettings.h"

#include "engine/App.h"

namespace engine {

RenderSettings& RenderSettings::Of(App& app) {
    return app.Slot<RenderSettings>();
}

void RenderSettings::SetGlobalVector(std::string_view name, const Vector4& value) {
    for (auto& [key, stored] : globalVectors_)
        if (key == name) {
            stored = value;
            return;
        }
    globalVectors_.emplace_back(std::string(name), value);
}

Vector4 RenderSettings::GetGlobalVector(std::string_view name) const {
    for (const auto& [key, stored] : globalVectors_)
        if (key == name) return stored;
    return {};
}

void RenderSettings::SetGlobalFloat(std::string_view name, float value) {
    SetGlobalVector(name, {value, 0, 0, 0});
}

float RenderSettings::GetGlobalFloat(std::string_view name) const {
    return GetGlobalVector(name).x;
}

}  // namespace engine
