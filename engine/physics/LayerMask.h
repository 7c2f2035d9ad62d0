#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// A set of layers as a bit mask (bit i: layer i). The name functions use the layer names of the
// current App (App::Current()), set with PhysicsWorld::SetLayerName.
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }

    // The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> layerNames);
    template <class... Names>
    static int GetMask(const Names&... layerNames) {
        return GetMask({std::string_view(layerNames)...});
    }
    // The layer with this name, or -1.
    static int NameToLayer(std::string_view layerName);
    // The layer's name (empty when unnamed or out of range).
    static std::string LayerToName(int layer);
};

}  // namespace engine
