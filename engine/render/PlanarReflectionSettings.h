#pragma once

#include "engine/App.h"

namespace engine {

// The water renderer's planar reflection: which layers it draws into the reflection (a layer mask,
// bit n for layer n; 0 reflects nothing). One per App; the renderer reads it each frame.
struct PlanarReflectionSettings {
    int reflectLayers = ~0;

    static PlanarReflectionSettings& Of(App& app) { return app.Slot<PlanarReflectionSettings>(); }
};

}  // namespace engine
