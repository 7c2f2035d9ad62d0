/*
 * Keeps one 32-bit mask per layer in which bit n says whether that layer collides with layer n,
 * together with the layers' names. Pair changes are written to both masks, so the matrix stays
 * symmetric and either side can be asked.
 */
#include "engine/physics/PhysicsLayers.h"

#include "engine/Assert.h"

namespace engine {

namespace {
bool InRange(int layer) {
    return layer >= 0 && layer < PhysicsLayers::kCount;
}
}  // namespace

PhysicsLayers::PhysicsLayers() {
    // All bits set means each pair collides until it is ignored.
    masks_.fill(~0u);
    names_[0] = "Default";
    names_[kIgnoreQueries] = "Ignore Queries";
}

void PhysicsLayers::SetName(int layer, std::string name) {
    ENGINE_ASSERT(InRange(layer), "SetLayerName: layer out of range");
    names_[size_t(layer)] = std::move(name);
}

const std::string& PhysicsLayers::Name(int layer) const {
    return InRange(layer) ? names_[size_t(layer)] : noName_;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
    // Unnamed layers hold an empty string, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[size_t(i)] == name) return i;
    return -1;
}

bool PhysicsLayers::IgnoreCollision(int layerA, int layerB, bool ignore) {
    ENGINE_ASSERT(InRange(layerA) && InRange(layerB), "IgnoreLayerCollision: layer out of range");
    if (IgnoresCollision(layerA, layerB) == ignore) return false;
    // For layers 3 and 5, bitA is 8 and bitB is 32: bit 32 changes in masks_[3] and bit 8 in
    // masks_[5].
    const uint32_t bitA = 1u << uint32_t(layerA), bitB = 1u << uint32_t(layerB);
    if (ignore) {
        masks_[size_t(layerA)] &= ~bitB;
        masks_[size_t(layerB)] &= ~bitA;
    } else {
        masks_[size_t(layerA)] |= bitB;
        masks_[size_t(layerB)] |= bitA;
    }
    return true;
}

bool PhysicsLayers::IgnoresCollision(int layerA, int layerB) const {
    if (!InRange(layerA) || !InRange(layerB)) return false;
    return (masks_[size_t(layerA)] & (1u << uint32_t(layerB))) == 0;
}

uint32_t PhysicsLayers::CollisionMask(int layer) const {
    return InRange(layer) ? masks_[size_t(layer)] : 0;
}

}  // namespace engine
