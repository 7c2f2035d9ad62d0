#pragma once

#include <memory>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

class App;

// The App's lighting environment and the renderer's shared inputs: ambient light, linear fog, the
// shadow quality (the graphics settings' levels map onto it) and global shader textures, which any
// material can sample by name (a ground capture the grass reads, for instance).
class RenderSettings {
public:
    static RenderSettings& Of(App& app);

    Color ambientLight{0.35f, 0.35f, 0.4f, 1};
    bool fog = false;
    Color fogColor{0.6f, 0.7f, 0.8f, 1};
    float fogStartDistance = 30;
    float fogEndDistance = 150;

    // Side of the square shadow map in texels; 0 turns shadows off.
    int shadowResolution = 2048;
    // How far in front of the camera shadows are drawn, in world units.
    float shadowDistance = 40;

    void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        globalTextures_.Set(name, std::move(texture));
    }
    // The texture set under that name, or null.
    const std::shared_ptr<Texture>& GetGlobalTexture(std::string_view name) const {
        return globalTextures_.Find(name);
    }

private:
    Textures globalTextures_;
};

}  // namespace engine
