#pragma once

#include <vector>

#include "game/match/SpawnSearch.h"

namespace engine {
class App;
class Collider;
}  // namespace engine

// The spawn search's questions answered by the App's physics, against the default query layers
// (everything but the layer that default queries skip) with the world's trigger policy.
class PhysicsSpawnQueries : public SpawnQueries {
public:
    explicit PhysicsSpawnQueries(engine::App& app) : app_(app) {}

    bool RaycastDown(const engine::Vector3& origin, RayHit& hit) override;
    int OverlapCapsule(const engine::Vector3& point0, const engine::Vector3& point1, float radius) override;

private:
    engine::App& app_;  // the App running the search; it outlives the search's coroutine
    std::vector<engine::Collider*> overlaps_;
};
