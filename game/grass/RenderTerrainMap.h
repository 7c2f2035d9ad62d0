#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/physics/Bounds.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
class Camera;
}

// Gives shaders a top-down picture of the ground: an orthographic camera above the box of the
// ground renderers draws them into a square texture, published as the global texture
// "_TerrainDiffuse" with the camera's orthographic size and position, so a shader can find the
// ground colour under any world position.
class RenderTerrainMap : public engine::Behaviour {
public:
    static constexpr const char* kTerrainDiffuse = "_TerrainDiffuse";
    static constexpr const char* kCamSize = "_OrthographicCamSizeTerrain";
    static constexpr const char* kCamPos = "_OrthographicCamPosTerrain";

    engine::Ref<engine::Camera> camToDrawWith;  // unset: the first camera on this object or below
    uint32_t layer = 0xFFFFFFFFu;
    std::vector<engine::Ref<engine::Renderer>> renderers;
    int32_t resolution = 512;
    float adjustScaling = 2.5f;
    bool RealTimeDiffuse = false;
    std::shared_ptr<engine::Texture> tempTex;
    float repeatRate = 5;
    engine::Bounds bounds;

    void OnEnable() override;
    void Start() override;

    // Grows `bounds` over the renderers' world boxes; the first one replaces the starting box.
    void GetBounds();
    // Sizes the camera to the box's diagonal and places it 5 units above the box's top.
    void SetUpCam();
    // Renders the camera once into `tempTex` and publishes it under `name` with the camera values.
    void DrawToMap(std::string_view name);
    void DrawDiffuseMap() { DrawToMap(kTerrainDiffuse); }
    // Lets the camera draw into the texture every frame from now on.
    void UpdateTex();

    // A renderer's mesh box in world space (its transform's scale, rotation and position applied).
    static engine::Bounds WorldBounds(const engine::Renderer& renderer);
};
