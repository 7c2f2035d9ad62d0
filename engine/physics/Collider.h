#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/PhysicsIds.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Base of every shape that takes part in physics: box, sphere, capsule, triangle mesh and the
// character controller. A collider is simulated while it is enabled and its object is active; while
// switched off it touches nothing and no query reports it.
//
// A solid collider on an object with a Rigidbody, or below one, moves with that body and is part of
// its shape; a trigger below a body moves with it but stays a separate volume. Any other collider is
// static: it may still be moved by setting its transform, and the world follows at the next physics
// step (or Physics::SyncTransforms).
//
// Triggers report overlaps (OnTriggerEnter/Stay/Exit) once per physics step to every behaviour on
// both objects, disabled ones included; a trigger needs a rigid body or a character controller on at
// least one side. Switching a collider off ends its contacts without exit calls; switching it on
// inside a trigger reports an enter at the next step. Solids report OnCollisionEnter/Stay/Exit when a
// non-kinematic rigid body is involved.
//
// Sizes are metres in the object's local space, scaled by its world scale.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);

    // The rigid body this collider moves with: the nearest enabled Rigidbody on its object or above.
    Rigidbody* attachedRigidbody() const;
    // The collider's world-space bounding box (from its current transform).
    Bounds bounds() const;

    void OnEnable() final;
    void OnDisable() final;

    // The handle of this collider's record in the App's physics world (empty until first used).
    ColliderId physicsId() const { return id_; }

    // ---- the shape, as the physics world builds it ----
    // Builds the collision shape at the given absolute world scale; `forDynamicBody` asks for a
    // convex shape (mesh colliders of non-kinematic bodies use their convex hull).
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, bool forDynamicBody) = 0;
    // Offset of the shape's centre from the object's origin, in local space before scaling.
    virtual Vector3 ShapeCenter() const { return {}; }
    // Volume at the given scale (cubic metres), to spread a body's mass over its colliders.
    virtual float ShapeVolume(const Vector3& scale) const = 0;
    // World pose of the shape's centre and the absolute scale its dimensions are built at.
    virtual void ShapePose(Vector3& position, Quaternion& rotation) const;
    virtual Vector3 ShapeScale() const;
    // Whether BuildShape differs for dynamic bodies.
    virtual bool HasConvexVariant() const { return false; }

protected:
    // `controller`: the collider is a character controller, which the world keeps apart.
    explicit Collider(bool controller = false);
    // Derived setters call this when the shape's dimensions change.
    void MarkShapeChanged();
    // Leaves the world and frees the shape now. Derived classes whose shapes refer to their own data
    // call it first in their destructor.
    void ReleasePhysics();
    // Frees the shape now (it is rebuilt at the next flush), for data the shape refers to changing.
    void DropShape();
    // The world's record of this collider, registering it on first use.
    ColliderRecord& Record();
    // The record when the collider is registered, else null.
    ColliderRecord* FindRecord() const;

    // The App's physics system, set on first use. Systems outlive every scene object.
    PhysicsWorld* world_ = nullptr;

private:
    ColliderId id_;
    const bool isController_;
    bool isTrigger_ = false;
};

}  // namespace engine
