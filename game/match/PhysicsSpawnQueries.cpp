/*
 * Turns the spawn search's two questions, what lies below a point and how many colliders a capsule
 * overlaps, into physics queries that share one layer mask and trigger policy.
 */
#include "game/match/PhysicsSpawnQueries.h"

#include <limits>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
// One bit per layer, inverted: for a layer 3, 1 << 3 is 8, and ~8 keeps every bit but bit 3.
constexpr int kDefaultQueryLayers = ~(1 << engine::PhysicsWorld::kIgnoreQueriesLayer);
}

bool PhysicsSpawnQueries::RaycastDown(const engine::Vector3& origin, RayHit& hit) {
    engine::RaycastHit result;
    if (!engine::PhysicsWorld::Of(app_).Raycast(origin, engine::Vector3(0, -1, 0), &result,
                                                std::numeric_limits<float>::infinity(), kDefaultQueryLayers,
                                                engine::QueryTriggerInteraction::UseGlobal))
        return false;
    engine::Collider* collider = result.collider.Get();
    // A hit without a collider still returns true, with an empty tag; a miss leaves the caller's
    // hit unchanged.
    hit.hasCollider = collider != nullptr;
    hit.pointY = result.point.y;
    hit.tag = collider ? collider->gameObject().tag() : std::string();
    return true;
}

int PhysicsSpawnQueries::OverlapCapsule(const engine::Vector3& point0, const engine::Vector3& point1,
                                        float radius) {
    // Emptied first, so the returned count covers this call alone.
    overlaps_.clear();
    engine::PhysicsWorld::Of(app_).OverlapCapsule(point0, point1, radius, kDefaultQueryLayers,
                                                  engine::QueryTriggerInteraction::UseGlobal, &overlaps_);
    return static_cast<int>(overlaps_.size());
}
