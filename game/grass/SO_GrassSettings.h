#pragma once

#include <cstdint>
#include <memory>

#include "engine/math/Color.h"
#include "engine/render/GpuCompute.h"

// The grass renderer's settings asset, shared by the grass objects that use it. Each grass object
// copies the shader and the material; the values go to them under the names noted. The graphics
// settings switch its shadow casting with the quality level; the grass renderer reads it each frame.
struct SO_GrassSettings {
    std::shared_ptr<engine::ComputeShader> shaderToUse;         // kernel "Main"
    std::shared_ptr<engine::ProceduralMaterial> materialToUse;  // draws "_DrawTriangles"
    float grassRandomHeightMin = 0;                             // 0..5, "_GrassRandomHeightMin"
    float grassRandomHeightMax = 0;                             // 0..5, "_GrassRandomHeightMax"
    float bladeRadius = 0.2f;                                   // 0..1, "_BladeRadius"
    float bladeForwardAmount = 0.38f;                           // 0..1, "_BladeForward"
    float bladeCurveAmount = 2;                                 // 1..5, "_BladeCurve" (at least 0)
    float bottomWidth = 0.1f;                                   // 0..1, "_BottomWidth"
    float MinWidth = 0.01f;                                     // 0.01..1, "_MinWidth"
    float MinHeight = 0.01f;                                    // 0.01..1, "_MinHeight"
    float MaxWidth = 1;                                         // 0.01..1, "_MaxWidth"
    float MaxHeight = 1;                                        // 0.01..1, "_MaxHeight"
    float windSpeed = 10;                                       // "_WindSpeed"
    float windStrength = 0.05f;                                 // "_WindStrength"
    int32_t allowedBladesPerVertex = 4;                         // 1..8, "_MaxBladesPerVertex"
    int32_t allowedSegmentsPerBlade = 4;                        // 1..5, "_MaxSegmentsPerBlade"
    float affectStrength = 1;                                   // "_InteractorStrength"
    engine::Color topTint{1, 1, 1, 1};                          // material colour "_TopTint"
    engine::Color bottomTint{0, 0, 1, 1};                       // material colour "_BottomTint"
    bool drawBounds = false;                                    // edit-time drawing of the culling boxes
    float minFadeDistance = 40;                                 // "_MinFadeDist"
    float maxDrawDistance = 125;                                // "_MaxFadeDist" and the culling far plane
    int32_t cullingTreeDepth = 1;                               // depth of the culling tree's root
    bool castShadow = false;                                    // shadow casting of the draw
};
