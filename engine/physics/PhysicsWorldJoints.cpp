#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Building the Bullet constraints of the world's character joints.

namespace engine {

void PhysicsWorld::UpdateJoints() {
    jointsChanged_ = false;
    for (CharacterJoint* joint : joints_) {
        Rigidbody* own = joint->wanted_ ? joint->GetComponent<Rigidbody>() : nullptr;
        Rigidbody* connected = joint->connectedBody_.Get();
        bool buildable = own && own->body_ && !(joint->hasConnectedBody_ && !connected) &&
                         (!connected || (connected->body_ && connected != own));
        if (!buildable) {
            RemoveJoint(*joint);
            continue;
        }
        if (joint->constraint_ && joint->builtBody_ == own && joint->builtConnected_ == connected &&
            joint->builtSerial_ == own->buildSerial_ &&
            (!connected || joint->builtConnectedSerial_ == connected->buildSerial_) && !joint->queued_)
            continue;
        BuildJoint(*joint);
    }
}

void PhysicsWorld::BuildJoint(CharacterJoint& joint) {
    RemoveJoint(joint);
    joint.queued_ = false;
    Rigidbody& own = *joint.GetComponent<Rigidbody>();
    Rigidbody* connected = joint.connectedBody_.Get();
    Transform& t = joint.transform();
    // The joint frame in world space: x along the twist axis, y along the swing axis.
    const Vector3 anchor = t.TransformPoint(joint.anchor_);
    Vector3 twist = t.TransformDirection(joint.axis_).normalized();
    if (twist == Vector3::zero()) twist = Vector3::right();
    Vector3 third = Vector3::Cross(twist, t.TransformDirection(joint.swingAxis_)).normalized();
    if (third == Vector3::zero())
        third =
            Vector3::Cross(twist, std::abs(twist.y) < 0.9f ? Vector3::up() : Vector3::right()).normalized();
    const Vector3 swing = Vector3::Cross(third, twist);
    btMatrix3x3 basis(twist.x, swing.x, third.x, twist.y, swing.y, third.y, twist.z, swing.z, third.z);
    const btTransform frame(basis, ToBt(anchor));
    btRigidBody& a = *own.body_;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    if (connected)
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
            a, *connected->body_, a.getWorldTransform().inverse() * frame,
            connected->body_->getWorldTransform().inverse() * frame, RO_XYZ);
    else
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
            a, a.getWorldTransform().inverse() * frame, RO_XYZ);
    constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    const float kDeg = SIMD_PI / 180.0f;
    const float low = std::min(joint.lowTwistLimit_, joint.highTwistLimit_);
    const float high = std::max(joint.lowTwistLimit_, joint.highTwistLimit_);
    // The middle axis of the rotation order must stay within +-90 degrees.
    const float swing1 = std::clamp(joint.swing1Limit_, 0.0f, 85.0f);
    const float swing2 = std::clamp(joint.swing2Limit_, 0.0f, 177.0f);
    constraint->setAngularLowerLimit(btVector3(low * kDeg, -swing1 * kDeg, -swing2 * kDeg));
    constraint->setAngularUpperLimit(btVector3(high * kDeg, swing1 * kDeg, swing2 * kDeg));
    world_->addConstraint(constraint.get(), !joint.enableCollision_);
    if (!joint.enableCollision_) {
        // Contacts found before the joint existed must not linger.
        btOverlappingPairCache* pairs = broadphase_->getOverlappingPairCache();
        pairs->cleanProxyFromPairs(a.getBroadphaseHandle(), dispatcher_.get());
        if (connected) pairs->cleanProxyFromPairs(connected->body_->getBroadphaseHandle(), dispatcher_.get());
    }
    a.activate(true);
    joint.constraint_ = std::move(constraint);
    joint.builtBody_ = &own;
    joint.builtConnected_ = connected;
    joint.builtSerial_ = own.buildSerial_;
    joint.builtConnectedSerial_ = connected ? connected->buildSerial_ : 0;
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
    if (!joint.constraint_) return;
    world_->removeConstraint(joint.constraint_.get());
    // Bodies held asleep by the joint must feel its loss.
    for (btRigidBody* body : {&joint.constraint_->getRigidBodyA(), &joint.constraint_->getRigidBodyB()})
        if (!body->isStaticObject()) body->activate(true);
    joint.constraint_.reset();
    joint.builtBody_ = nullptr;
    joint.builtConnected_ = nullptr;
}

}  // namespace engine
