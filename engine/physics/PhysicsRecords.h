#pragma once

// What the physics world keeps for each physics component: its Bullet objects and the bookkeeping
// that ties them to the component. The world owns the records; a component holds the id of its own.
// Internal to engine/physics.

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsIds.h"

namespace engine {

class CharacterJoint;
class Collider;
class Rigidbody;

// What a Bullet collision object stands for; stored as its user pointer.
struct PhysicsObjectTag {
    enum class Motion : uint8_t { Static, Kinematic, Dynamic };
    Motion motion = Motion::Static;
    bool trigger = false;
    // Set for objects that stand for one collider: static colliders, triggers, controllers.
    ColliderRecord* collider = nullptr;
    // Set for a rigid body's object, and for a trigger that moves with a rigid body.
    BodyRecord* body = nullptr;
};

struct ColliderRecord {
    enum class Mode : uint8_t { None, Standalone, Attached, Controller };

    ColliderRecord(Collider& collider, bool controller) : collider(collider), controller(controller) {}

    Collider& collider;  // the record is released before its collider is destroyed
    const bool controller;
    std::unique_ptr<btCollisionShape> shape;
    // Own collision object (standalone colliders, triggers, controllers).
    std::unique_ptr<btCollisionObject> object;
    PhysicsObjectTag tag;
    // Attached solids: the body whose shape holds `shape`; triggers moving with a body: that body.
    BodyRecord* body = nullptr;
    Mode mode = Mode::None;
    bool wanted = false;  // enabled and active: should be in the world
    bool queued = false;  // waiting in the world's list of changes
    bool rebuild = true;  // shape or trigger switch changed since the last build
    bool builtForDynamic = false;
    uint32_t contactId = 0;  // new for every registration, so old contacts never match a new one
    uint64_t syncedVersion = 0;
    int syncedLayer = 0;
    Vector3 builtScale;
    size_t standaloneIndex = SIZE_MAX;
    // Character controllers: the capsule grown by the skin width, swept through the world during a
    // move (built at the first move after the capsule's sizes change).
    std::unique_ptr<btCapsuleShape> sweepShape;
    std::unique_ptr<btCollisionObject> sweepObject;
};

struct BodyRecord {
    explicit BodyRecord(Rigidbody& body) : body(body) {}

    Rigidbody& body;  // the record is released before its body is destroyed
    std::unique_ptr<btRigidBody> rigidBody;
    // The shape when it is not a single collider's: a compound of the colliders, or empty.
    std::unique_ptr<btCollisionShape> ownShape;
    std::vector<ColliderRecord*> colliders;  // attached solids, in the order of the shape's children
    PhysicsObjectTag tag;
    // Pose of the centre of mass (the Bullet body's frame) in the object's frame.
    Vector3 comPosition;
    Quaternion comRotation;
    // Kept while no Bullet body exists, and carried across rebuilds.
    Vector3 velocity;
    Vector3 angularVelocity;
    // Velocity when the latest step began: contacts report the approach speed, not the resolved one.
    Vector3 stepStartVelocity;

    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;

    bool wanted = false;
    bool queued = false;
    bool rebuild = true;
    int depth = 0;  // ancestors of its object, so that parents are written before children
    int syncedLayer = 0;
    uint64_t syncedVersion = 0;
    uint32_t buildSerial = 0;  // changes whenever the Bullet body is rebuilt
};

struct JointRecord {
    explicit JointRecord(CharacterJoint& joint) : joint(joint) {}

    CharacterJoint& joint;  // the record is released before its joint is destroyed
    std::unique_ptr<btTypedConstraint> constraint;
    bool wanted = false;
    bool changed = false;  // settings changed since the constraint was built
    // The bodies and their build serials the constraint was made for.
    const BodyRecord* builtBody = nullptr;
    const BodyRecord* builtConnected = nullptr;
    uint32_t builtSerial = 0;
    uint32_t builtConnectedSerial = 0;
};

// The collider at a child index of the body's shape (its first one when the index is unknown);
// null for a body without colliders.
inline ColliderRecord* BodyColliderAt(const BodyRecord& body, int childIndex) {
    if (body.colliders.empty()) return nullptr;
    const bool known = childIndex >= 0 && size_t(childIndex) < body.colliders.size();
    return body.colliders[known ? size_t(childIndex) : 0];
}

// The record of the collider behind a child shape of a collision object, as contacts and queries
// report it: the object's own collider, or its body's collider at that child index.
inline ColliderRecord* ColliderRecordOf(const PhysicsObjectTag& tag, int childIndex) {
    if (tag.collider) return tag.collider;
    return tag.body ? BodyColliderAt(*tag.body, childIndex) : nullptr;
}

}  // namespace engine
