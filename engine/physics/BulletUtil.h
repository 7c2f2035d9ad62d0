#pragma once

// Conversions between engine math types and Bullet's, and the tag every Bullet collision object of
// the physics layer carries. Internal to engine/physics: game code never sees Bullet types.

#include <btBulletDynamicsCommon.h>

#include "engine/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

// Both frames use the same component order and handedness-neutral formulas (the engine's
// left-handed frame maps component for component), so conversions are plain copies.
inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

// Bullet multiplies the frictions of the two objects in contact; this value on every object gives a
// combined friction of 0.6.
inline constexpr float kFriction = 0.7745967f;

// An object's world pose as a Bullet transform (scale is not part of it).
inline btTransform ObjectPose(const Transform& t) {
    return ToBt(t.position(), t.rotation());
}

// Locks the body's world axes that the constraint flags freeze.
inline void ApplyConstraints(btRigidBody& body, RigidbodyConstraints c) {
    auto freeAxes = [c](RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
        return btVector3(HasAny(c, x) ? 0.0f : 1.0f, HasAny(c, y) ? 0.0f : 1.0f, HasAny(c, z) ? 0.0f : 1.0f);
    };
    using C = RigidbodyConstraints;
    body.setLinearFactor(freeAxes(C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ));
    body.setAngularFactor(freeAxes(C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ));
}

inline const PhysicsObjectTag* TagOf(const btCollisionObject* object) {
    return object ? static_cast<const PhysicsObjectTag*>(object->getUserPointer()) : nullptr;
}

// The collider a collision object's child shape stands for (see ColliderRecordOf); null if none.
inline Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
    const PhysicsObjectTag* tag = TagOf(object);
    const ColliderRecord* record = tag ? ColliderRecordOf(*tag, childIndex) : nullptr;
    return record ? &record->collider : nullptr;
}

// Whether two objects may ever touch, apart from the layer matrix: pairs within one rigid body never
// do; a trigger needs a moving partner on either side (a rigid body or a controller); two solids
// need a dynamic body among them, since nothing else responds to contacts.
inline bool PairAllowed(const PhysicsObjectTag& a, const PhysicsObjectTag& b) {
    using Motion = PhysicsObjectTag::Motion;
    if (a.body && a.body == b.body) return false;
    if (a.trigger || b.trigger) return a.motion != Motion::Static || b.motion != Motion::Static;
    return a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
}

}  // namespace engine
