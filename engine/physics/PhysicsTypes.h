#pragma once

#include <cstdint>
#include <vector>

#include "engine/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How Rigidbody::AddForce and AddTorque interpret their vector.
enum class ForceMode {
    Force,          // newtons, applied over the next physics step (mass matters)
    Acceleration,   // metres per second squared over the next step (mass ignored)
    Impulse,        // newton seconds, applied at once (mass matters)
    VelocityChange  // metres per second, applied at once (mass ignored)
};

// Axes along or about which a rigid body may not move (world axes).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (uint32_t(set) & uint32_t(flags)) != 0;
}

// Which parts of a character capsule touched something during CharacterController::Move.
enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(uint32_t(a) | uint32_t(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(uint32_t(a) & uint32_t(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
constexpr bool HasAny(CollisionFlags set, CollisionFlags flags) {
    return (uint32_t(set) & uint32_t(flags)) != 0;
}

// Whether a query reports trigger volumes: as the world's queriesHitTriggers setting says, never, or
// always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One point of a contact between two colliders, seen from the collider receiving the callback:
// `normal` points from the other collider towards this one; `separation` is negative when the two
// interpenetrate (metres).
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    float separation = 0;
};

// A contact between two solid colliders, passed to OnCollisionEnter/Stay/Exit of the behaviours on
// each collider's object (and on its rigid body's object). `collider`, `gameObject` and `rigidbody`
// are the other side's; `relativeVelocity` is the other side's velocity minus this side's as the
// step began (m/s, the speed of approach);
// `impulse` is the total impulse the contact applied to this side during the step (N s). Exit
// reports carry no contact points.
struct Collision {
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Ref<Rigidbody> rigidbody;
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;
    Vector3 impulse;

    // The other collider's transform (null once it is destroyed).
    Transform* transform() const;
};

// One collider that a CharacterController touched during Move, passed to OnControllerColliderHit of
// the behaviours on the controller's object. `normal` is the surface normal at `point`;
// `moveDirection` and `moveLength` describe the whole motion given to Move.
struct ControllerColliderHit {
    Ref<CharacterController> controller;
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;
    float moveLength = 0;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// The result of a ray or sweep query: where the first surface was touched, its normal there, the
// distance travelled along the query (metres) and the collider touched.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;

    // The transform of the collider hit (null when nothing was hit or it has been destroyed).
    Transform* transform() const;
    // The rigid body the collider hit belongs to, if any.
    Rigidbody* rigidbody() const;
};

}  // namespace engine
