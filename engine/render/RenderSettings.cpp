#include "engine/render/RenderSettings.h"

#include "engine/App.h"
#include "engine/render/Texture.h"

namespace engine {

RenderSettings& RenderSettings::Of(App& app) {
    return app.Slot<RenderSettings>();
}

void RenderSettings::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    if (auto it = globalTextures_.find(name); it != globalTextures_.end())
        it->second = std::move(texture);
    else
        globalTextures_.emplace(std::string(name), std::move(texture));
}

std::shared_ptr<Texture> RenderSettings::GetGlobalTexture(std::string_view name) const {
    auto it = globalTextures_.find(name);
    return it == globalTextures_.end() ? nullptr : it->second;
}

}  // namespace engine
