#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

btVector3 FreeAxes(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y,
                   RigidbodyConstraints z) {
    return {HasAny(c, x) ? 0.0f : 1.0f, HasAny(c, y) ? 0.0f : 1.0f, HasAny(c, z) ? 0.0f : 1.0f};
}

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->Detach(*this);
}

void Rigidbody::OnEnable() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    wanted_ = true;
    rebuild_ = true;
    world_->Queue(*this);
    // Colliders below it that are static so far now move with it.
    std::vector<Collider*> colliders;
    gameObject().GetComponentsInChildren(colliders);
    for (Collider* collider : colliders) world_->Queue(*collider);
}

void Rigidbody::OnDisable() {
    wanted_ = false;
    if (world_) world_->Queue(*this);
}

Collider* Rigidbody::ColliderAt(int childIndex) const {
    if (colliders_.empty()) return nullptr;
    if (childIndex >= 0 && size_t(childIndex) < colliders_.size()) return colliders_[size_t(childIndex)];
    return colliders_[0];
}

btRigidBody* Rigidbody::EnsureBody() {
    if (world_ && (queued_ || rebuild_)) world_->Flush();
    return body_.get();
}

void Rigidbody::ApplySettings() {
    if (!body_) return;
    body_->setLinearFactor(FreeAxes(constraints_, RigidbodyConstraints::FreezePositionX,
                                    RigidbodyConstraints::FreezePositionY,
                                    RigidbodyConstraints::FreezePositionZ));
    body_->setAngularFactor(FreeAxes(constraints_, RigidbodyConstraints::FreezeRotationX,
                                     RigidbodyConstraints::FreezeRotationY,
                                     RigidbodyConstraints::FreezeRotationZ));
}

void Rigidbody::SetMass(float kilograms) {
    if (mass_ == kilograms) return;
    mass_ = kilograms;
    rebuild_ = true;
    if (world_) world_->Queue(*this);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    rebuild_ = true;
    if (world_) world_->Queue(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    rebuild_ = true;
    if (world_) world_->Queue(*this);
}

void Rigidbody::SetUseGravity(bool value) {
    if (useGravity_ == value) return;
    useGravity_ = value;
    if (!body_) return;
    if (value) {
        body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(ToBt(world_->gravity()));
    } else {
        body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(btVector3(0, 0, 0));
    }
    body_->activate();
}

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic_ == value) return;
    if (body_ && !isKinematic_) {
        velocity_ = FromBt(body_->getLinearVelocity());
        angularVelocity_ = FromBt(body_->getAngularVelocity());
    }
    if (value) velocity_ = angularVelocity_ = {};
    isKinematic_ = value;
    rebuild_ = true;
    if (!world_) return;
    world_->Queue(*this);
    // Mesh colliders change between exact triangles and their hull.
    for (Collider* collider : colliders_) world_->Queue(*collider);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    ApplySettings();
}

Vector3 Rigidbody::velocity() const {
    if (body_ && !isKinematic_) return FromBt(body_->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    velocity_ = velocity;
    if (btRigidBody* body = EnsureBody(); body && !isKinematic_) {
        body->setLinearVelocity(ToBt(velocity));
        body->activate();
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (body_ && !isKinematic_) return FromBt(body_->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& radiansPerSecond) {
    angularVelocity_ = radiansPerSecond;
    if (btRigidBody* body = EnsureBody(); body && !isKinematic_) {
        body->setAngularVelocity(ToBt(radiansPerSecond));
        body->activate();
    }
}

Vector3 Rigidbody::position() const {
    if (!body_) return transform().position();
    const btTransform pose = body_->getWorldTransform() * ToBt(comPosition_, comRotation_).inverse();
    return FromBt(pose.getOrigin());
}

Quaternion Rigidbody::rotation() const {
    if (!body_) return transform().rotation();
    const btTransform pose = body_->getWorldTransform() * ToBt(comPosition_, comRotation_).inverse();
    return FromBt(pose.getRotation()).normalized();
}

void Rigidbody::MovePosition(const Vector3& position) {
    movePosition_ = position;
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    moveRotation_ = rotation.normalized();
    hasMoveRotation_ = true;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* body = EnsureBody();
    if (!body || isKinematic_) return;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(f * std::max(mass_, 1e-4f));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
            break;
    }
    body->activate();
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* body = EnsureBody();
    if (!body || isKinematic_) return;
    btVector3 t = ToBt(torque);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Mass-independent modes: turn the angular change into a torque through the inertia.
        const btMatrix3x3& invInertia = body->getInvInertiaTensorWorld();
        const btMatrix3x3 inertia =
            invInertia.determinant() != 0 ? invInertia.inverse() : btMatrix3x3::getIdentity();
        t = inertia * t;
    }
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration:
            body->applyTorque(t);
            break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
            body->applyTorqueImpulse(t);
            break;
    }
    body->activate();
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* body = EnsureBody();
    if (!body || isKinematic_) return;
    btVector3 f = ToBt(force);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= std::max(mass_, 1e-4f);
    const btVector3 arm = ToBt(worldPoint) - body->getCenterOfMassPosition();
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        body->applyForce(f, arm);
    else
        body->applyImpulse(f, arm);
    body->activate();
}

bool Rigidbody::IsSleeping() const {
    return body_ && !isKinematic_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = EnsureBody()) body->activate(true);
}

}  // namespace engine
