#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->Unregister(id_);
}

BodyRecord& Rigidbody::Record() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    if (BodyRecord* record = world_->Find(id_)) return *record;
    id_ = world_->Register(*this);
    return *world_->Find(id_);
}

BodyRecord* Rigidbody::FindRecord() const {
    return world_ ? world_->Find(id_) : nullptr;
}

void Rigidbody::OnEnable() {
    BodyRecord& record = Record();
    record.wanted = true;
    record.rebuild = true;
    world_->Queue(record);
    // Colliders below it that are static so far now move with it.
    std::vector<Collider*> colliders;
    gameObject().GetComponentsInChildren(colliders);
    for (Collider* collider : colliders)
        if (ColliderRecord* colliderRecord = world_->Find(collider->physicsId()))
            world_->Queue(*colliderRecord);
}

void Rigidbody::OnDisable() {
    if (BodyRecord* record = FindRecord()) {
        record->wanted = false;
        world_->Queue(*record);
    }
}

Collider* Rigidbody::ColliderAt(int childIndex) const {
    const BodyRecord* record = FindRecord();
    const ColliderRecord* collider = record ? BodyColliderAt(*record, childIndex) : nullptr;
    return collider ? &collider->collider : nullptr;
}

btRigidBody* Rigidbody::EnsureBody() {
    BodyRecord* record = FindRecord();
    if (!record) return nullptr;
    if (record->queued || record->rebuild) world_->Flush();
    return record->rigidBody.get();
}

void Rigidbody::ApplySettings() {
    if (BodyRecord* record = FindRecord(); record && record->rigidBody)
        ApplyConstraints(*record->rigidBody, constraints_);
}

void Rigidbody::SettingsChanged() {
    if (BodyRecord* record = FindRecord()) {
        record->rebuild = true;
        world_->Queue(*record);
    }
}

void Rigidbody::SetMass(float kilograms) {
    if (mass_ == kilograms) return;
    mass_ = kilograms;
    SettingsChanged();
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    SettingsChanged();
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    SettingsChanged();
}

void Rigidbody::SetUseGravity(bool value) {
    if (useGravity_ == value) return;
    useGravity_ = value;
    BodyRecord* record = FindRecord();
    if (!record || !record->rigidBody) return;
    btRigidBody& body = *record->rigidBody;
    if (value) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(world_->gravity()));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.activate();
}

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic_ == value) return;
    BodyRecord* record = FindRecord();
    if (record && record->rigidBody && !isKinematic_) {
        record->velocity = FromBt(record->rigidBody->getLinearVelocity());
        record->angularVelocity = FromBt(record->rigidBody->getAngularVelocity());
    }
    if (value && record) record->velocity = record->angularVelocity = {};
    isKinematic_ = value;
    if (!record) return;
    record->rebuild = true;
    world_->Queue(*record);
    // Mesh colliders change between exact triangles and their hull.
    for (ColliderRecord* collider : record->colliders) world_->Queue(*collider);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    ApplySettings();
}

Vector3 Rigidbody::velocity() const {
    const BodyRecord* record = FindRecord();
    if (!record) return {};
    if (record->rigidBody && !isKinematic_) return FromBt(record->rigidBody->getLinearVelocity());
    return record->velocity;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    Record().velocity = velocity;
    if (btRigidBody* body = EnsureBody(); body && !isKinematic_) {
        body->setLinearVelocity(ToBt(velocity));
        body->activate();
    }
}

Vector3 Rigidbody::angularVelocity() const {
    const BodyRecord* record = FindRecord();
    if (!record) return {};
    if (record->rigidBody && !isKinematic_) return FromBt(record->rigidBody->getAngularVelocity());
    return record->angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& radiansPerSecond) {
    Record().angularVelocity = radiansPerSecond;
    if (btRigidBody* body = EnsureBody(); body && !isKinematic_) {
        body->setAngularVelocity(ToBt(radiansPerSecond));
        body->activate();
    }
}

Vector3 Rigidbody::position() const {
    const BodyRecord* record = FindRecord();
    if (!record || !record->rigidBody) return transform().position();
    const btTransform pose =
        record->rigidBody->getWorldTransform() * ToBt(record->comPosition, record->comRotation).inverse();
    return FromBt(pose.getOrigin());
}

Quaternion Rigidbody::rotation() const {
    const BodyRecord* record = FindRecord();
    if (!record || !record->rigidBody) return transform().rotation();
    const btTransform pose =
        record->rigidBody->getWorldTransform() * ToBt(record->comPosition, record->comRotation).inverse();
    return FromBt(pose.getRotation()).normalized();
}

void Rigidbody::MovePosition(const Vector3& position) {
    BodyRecord& record = Record();
    record.movePosition = position;
    record.hasMovePosition = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    BodyRecord& record = Record();
    record.moveRotation = rotation.normalized();
    record.hasMoveRotation = true;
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
    const BodyRecord* record = FindRecord();
    return record && record->rigidBody && !isKinematic_ &&
           record->rigidBody->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = EnsureBody()) body->activate(true);
}

}  // namespace engine
