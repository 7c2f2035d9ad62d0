#pragma once

// The grass renderer's settings asset, shared by the grass objects that use it. The graphics
// settings switch its shadow casting with the quality level; the grass renderer reads it.
struct SO_GrassSettings {
    bool castShadow = false;
};
