#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"

namespace engine {
class Log;
}

// The settings of the grass painting tool, kept with the grass data.
struct SO_GrassToolSettings {
    enum class VertexColorSetting { None = 0, Red = 1, Blue = 2, Green = 3 };

    std::vector<float> layerBlocking;
    std::vector<bool> layerFading;
    VertexColorSetting VertexColorSettings = VertexColorSetting::None;
    VertexColorSetting VertexFade = VertexColorSetting::None;
    float sizeWidth = 1, sizeLength = 1;
    float adjustWidth = 0, adjustLength = 0;
    float adjustWidthMax = 2, adjustHeightMax = 2;
    float reprojectOffset = 1;
    float rangeR = 0, rangeG = 0, rangeB = 0;
    engine::Color AdjustedColor{1, 1, 1, 1};
    uint32_t paintBlockMask = 0;
    uint32_t hitMask = 1;
    uint32_t paintMask = 1;
    float brushSize = 4;
    float brushFalloffSize = 0.8f;
    float Flow = 0;
    float density = 1;
    float normalLimit = 1;
    int32_t grassAmountToGenerate = 100000;
    float generationDensity = 1;

    // Eight blocking layers of 1, eight fading layers with only the first on.
    void CreateNewLayers(engine::Log& log);
};
