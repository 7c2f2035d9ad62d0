#include "engine/physics/CharacterJoint.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
    if (world_) world_->Detach(*this);
}

void CharacterJoint::OnEnable() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    wanted_ = true;
    Changed();
}

void CharacterJoint::OnDisable() {
    wanted_ = false;
    if (world_) world_->Queue(*this);
}

void CharacterJoint::Changed() {
    queued_ = true;
    if (world_) world_->Queue(*this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = Ref<Rigidbody>(body);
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
