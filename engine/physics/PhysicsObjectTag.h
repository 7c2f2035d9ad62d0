#pragma once

#include <cstdint>

namespace engine {

class Collider;
class Rigidbody;

// What a Bullet collision object stands for; stored as its user pointer.
struct PhysicsObjectTag {
    enum class Motion : uint8_t { Static, Kinematic, Dynamic };
    Motion motion = Motion::Static;
    bool trigger = false;
    // Set for objects that stand for one collider: static colliders, triggers, controllers.
    Collider* collider = nullptr;
    // Set for a rigid body's object, and for a trigger that moves with a rigid body.
    Rigidbody* body = nullptr;
};

}  // namespace engine
