/*
 * Holds a joint's settings and passes changes on to the physics world through a record found by
 * id. The first enabling registers the joint; from then on the setters and OnEnable mark the
 * record as changed and notify the world, while OnDisable only withdraws the wish for the joint.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
    // A joint that was never enabled has no world and nothing to unregister.
    if (world_) world_->Unregister(id_);
}

void CharacterJoint::OnEnable() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    JointRecord* record = world_->Find(id_);
    if (!record) {
        id_ = world_->Register(*this);
        // Register returns only an id, so the record is looked up again before it is used.
        record = world_->Find(id_);
    }
    record->wanted = true;
    Changed();
}

void CharacterJoint::OnDisable() {
    if (JointRecord* record = world_ ? world_->Find(id_) : nullptr) {
        // The record stays registered, so settings changed while disabled are still marked on it
        // and enabling again needs no new registration.
        record->wanted = false;
        world_->JointsChanged();
    }
}

void CharacterJoint::Changed() {
    // An unregistered joint is built from its settings when it is first enabled.
    if (JointRecord* record = world_ ? world_->Find(id_) : nullptr) {
        record->changed = true;
        world_->JointsChanged();
    }
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = Ref<Rigidbody>(body);
    // Notes whether a body was given in this call, independently of what the reference yields
    // later.
    hasConnectedBody_ = body != nullptr;
    Changed();
}

void CharacterJoint::SetAnchor(const Vector3& anchor) {
    anchor_ = anchor;
    Changed();
}

void CharacterJoint::SetAxis(const Vector3& axis) {
    axis_ = axis;
    Changed();
}

void CharacterJoint::SetSwingAxis(const Vector3& axis) {
    swingAxis_ = axis;
    Changed();
}

// The limits are stored as given, in degrees, without ordering or clamping.
void CharacterJoint::SetTwistLimits(float lowDegrees, float highDegrees) {
    lowTwistLimit_ = lowDegrees;
    highTwistLimit_ = highDegrees;
    Changed();
}

void CharacterJoint::SetSwingLimits(float swing1Degrees, float swing2Degrees) {
    swing1Limit_ = swing1Degrees;
    swing2Limit_ = swing2Degrees;
    Changed();
}

void CharacterJoint::SetEnableCollision(bool value) {
    enableCollision_ = value;
    Changed();
}

}  // namespace engine
