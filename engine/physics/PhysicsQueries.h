#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionWorld;

namespace engine {

class Collider;

// Ray, sweep and overlap tests against the world's Bullet objects. Layer masks select by the
// object's layer; `hitTriggers` says whether trigger volumes count. Rays and sweeps skip whatever
// already overlaps their start, and rays see triangle meshes from the front only.
class PhysicsQueries {
public:
    // Lengths beyond this (metres) are cut to it, which keeps float precision of hit points.
    static constexpr float kMaxDistance = 1e4f;

    explicit PhysicsQueries(btCollisionWorld& world) : world_(world) {}

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                 uint32_t layerMask, bool hitTriggers) const;
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                    bool hitTriggers, std::vector<RaycastHit>& hits) const;
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                    float maxDistance, uint32_t layerMask, bool hitTriggers) const;
    // A capsule between the centres of its two end spheres (a sphere when they coincide).
    bool OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, uint32_t layerMask,
                        bool hitTriggers, std::vector<Collider*>* out) const;

private:
    btCollisionWorld& world_;
};

}  // namespace engine
