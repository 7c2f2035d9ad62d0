#pragma once

#include "engine/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

// The scene's sun: a directional light shining along its transform's forward. The renderer uses the
// first enabled one; shadows follow RenderSettings' shadow quality.
class Light : public Behaviour {
public:
    enum class Shadows { None, Hard, Soft };

    Color color = Color::white();
    float intensity = 1;
    Shadows shadows = Shadows::Soft;
    float shadowStrength = 1;  // 0 leaves shadowed places lit, 1 leaves them to the ambient light
};

}  // namespace engine
