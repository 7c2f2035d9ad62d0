#pragma once

#include <type_traits>

// One painted grass point, uploaded to the GPU as 11 floats in this order.
struct GrassData {
    float position[3];
    float normal[3];
    float length[2];  // blade width and height factors
    float color[3];
};
static_assert(sizeof(GrassData) == 44 && std::is_standard_layout_v<GrassData>);
