/*
 * Translates between layer names and numbers using the current App's physics world.
 */
#include "engine/physics/LayerMask.h"

#include "engine/App.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

int LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
    const PhysicsWorld& world = PhysicsWorld::Of(App::Current());
    int mask = 0;
    // Layers 0 and 3 give 1 | 8 = 9. A negative result is skipped before shifting, and the
    // unsigned shift lets layer 31 be set.
    for (std::string_view name : layerNames)
        if (int layer = world.NameToLayer(name); layer >= 0) mask |= int(1u << uint32_t(layer));
    return mask;
}

int LayerMask::NameToLayer(std::string_view layerName) {
    return PhysicsWorld::Of(App::Current()).NameToLayer(layerName);
}

std::string LayerMask::LayerToName(int layer) {
    return PhysicsWorld::Of(App::Current()).LayerName(layer);
}

}  // namespace engine
