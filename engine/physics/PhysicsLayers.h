#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The 32 physics layers of an App: their names and which pairs of layers collide (a symmetric
// matrix, every pair colliding at first). Layer 0 is "Default"; layer 2 is the one default queries
// skip. Layer numbers outside 0..31 have the empty name, collide with nothing and assert when set.
class PhysicsLayers {
public:
    static constexpr int kCount = 32;
    static constexpr int kIgnoreQueries = 2;

    PhysicsLayers();

    void SetName(int layer, std::string name);
    const std::string& Name(int layer) const;
    // The layer with this name, or -1.
    int NameToLayer(std::string_view name) const;

    // Returns whether the matrix changed.
    bool IgnoreCollision(int layerA, int layerB, bool ignore);
    bool IgnoresCollision(int layerA, int layerB) const;
    // The layers that a collider on `layer` touches, as a mask.
    uint32_t CollisionMask(int layer) const;

private:
    std::array<std::string, kCount> names_;
    const std::string noName_;
    std::array<uint32_t, kCount> masks_;
};

}  // namespace engine
