/*
 * Keeps the Bullet constraints matched to the joint records. UpdateJoints decides for each record
 * whether to drop, keep or rebuild its constraint; BuildJoint creates one that pins the anchor and
 * limits the three rotations, and RemoveJoint takes it away and wakes the bodies. Bodies must be
 * built first, since a joint whose body is absent loses its constraint. Build serials reveal a
 * rebuilt body even though its record is the same object.
 */
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Building the Bullet constraints of the world's character joints.

namespace engine {

void PhysicsWorld::UpdateJoints() {
    jointsChanged_ = false;
    joints_.ForEach([&](JointRecord& joint) {
        const CharacterJoint& settings = joint.joint;
        Rigidbody* ownBody = joint.wanted ? settings.GetComponent<Rigidbody>() : nullptr;
        Rigidbody* connectedBody = settings.connectedBody();
        BodyRecord* own = ownBody ? Find(ownBody->physicsId()) : nullptr;
        BodyRecord* connected = connectedBody ? Find(connectedBody->physicsId()) : nullptr;
        // A joint that was never given a connected body is anchored to the world, but one whose
        // connected body is gone is not built at all. Joining a body to itself is refused too.
        const bool buildable = own && own->rigidBody && !(settings.hasConnectedBody() && !connectedBody) &&
                               (!connectedBody || (connected && connected->rigidBody && connected != own));
        if (!buildable) {
            RemoveJoint(joint);
            return;
        }
        // If the body was at serial 4 when the joint was built and is now at 7, the record pointer
        // still matches but the constraint is stale.
        if (joint.constraint && joint.builtBody == own && joint.builtConnected == connected &&
            joint.builtSerial == own->buildSerial &&
            (!connected || joint.builtConnectedSerial == connected->buildSerial) && !joint.changed)
            return;
        BuildJoint(joint, *own, connected);
    });
}

// Both local frames come from one world frame at the bodies' current poses, so the pose at build
// time is the zero angle for the limits.
void PhysicsWorld::BuildJoint(JointRecord& record, BodyRecord& own, BodyRecord* connected) {
    RemoveJoint(record);
    record.changed = false;
    const CharacterJoint& joint = record.joint;
    Transform& t = joint.transform();
    // The joint frame in world space: x along the twist axis, y along the swing axis.
    const Vector3 anchor = t.TransformPoint(joint.anchor());
    Vector3 twist = t.TransformDirection(joint.axis()).normalized();
    if (twist == Vector3::zero()) twist = Vector3::right();
    Vector3 third = Vector3::Cross(twist, t.TransformDirection(joint.swingAxis())).normalized();
    // The cross product vanishes when the swing axis is zero or parallel to the twist. World up
    // replaces it unless the twist is itself close to vertical, where right is used.
    if (third == Vector3::zero())
        third =
            Vector3::Cross(twist, std::abs(twist.y) < 0.9f ? Vector3::up() : Vector3::right()).normalized();
    // Makes the swing axis perpendicular to the twist even if the configured one is not. Twist x
    // and swing y give third z, and z cross x gives y again.
    const Vector3 swing = Vector3::Cross(third, twist);
    btMatrix3x3 basis(twist.x, swing.x, third.x, twist.y, swing.y, third.y, twist.z, swing.z, third.z);
    const btTransform frame(basis, ToBt(anchor));
    btRigidBody& a = *own.rigidBody;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    if (connected)
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
            a, *connected->rigidBody, a.getWorldTransform().inverse() * frame,
            connected->rigidBody->getWorldTransform().inverse() * frame, RO_XYZ);
    else
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
            a, a.getWorldTransform().inverse() * frame, RO_XYZ);
    // Equal lower and upper limits lock an axis, so the anchor points cannot drift apart.
    constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    const float kDeg = SIMD_PI / 180.0f;
    // Bullet leaves an axis free when its lower limit exceeds the upper, so swapped settings are
    // put in order: 40 and -20 become -20 to 40.
    const float low = std::min(joint.lowTwistLimit(), joint.highTwistLimit());
    const float high = std::max(joint.lowTwistLimit(), joint.highTwistLimit());
    // The middle axis of the rotation order must stay within +-90 degrees.
    const float swing1 = std::clamp(joint.swing1Limit(), 0.0f, 85.0f);
    // A negative limit becomes 0, which locks the axis; 200 becomes 177.
    const float swing2 = std::clamp(joint.swing2Limit(), 0.0f, 177.0f);
    constraint->setAngularLowerLimit(btVector3(low * kDeg, -swing1 * kDeg, -swing2 * kDeg));
    constraint->setAngularUpperLimit(btVector3(high * kDeg, swing1 * kDeg, swing2 * kDeg));
    world_->addConstraint(constraint.get(), !joint.enableCollision());
    if (!joint.enableCollision()) {
        // Contacts found before the joint existed must not linger.
        btOverlappingPairCache* pairs = broadphase_->getOverlappingPairCache();
        pairs->cleanProxyFromPairs(a.getBroadphaseHandle(), dispatcher_.get());
        if (connected)
            pairs->cleanProxyFromPairs(connected->rigidBody->getBroadphaseHandle(), dispatcher_.get());
    }
    a.activate(true);
    // The record owns the constraint while the world keeps a raw pointer to it.
    record.constraint = std::move(constraint);
    record.builtBody = &own;
    record.builtConnected = connected;
    record.builtSerial = own.buildSerial;
    record.builtConnectedSerial = connected ? connected->buildSerial : 0;
}

// Does nothing if no constraint is built. For a joint anchored to the world, one of the two bodies
// is Bullet's own fixed body, which the static test skips.
void PhysicsWorld::RemoveJoint(JointRecord& joint) {
    if (!joint.constraint) return;
    world_->removeConstraint(joint.constraint.get());
    // Bodies held asleep by the joint must feel its loss.
    for (btRigidBody* body : {&joint.constraint->getRigidBodyA(), &joint.constraint->getRigidBodyB()})
        if (!body->isStaticObject()) body->activate(true);
    joint.constraint.reset();
    joint.builtBody = nullptr;
    joint.builtConnected = nullptr;
}

}  // namespace engine
