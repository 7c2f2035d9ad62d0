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

// Building and tearing down the Bullet bodies of the world's rigid bodies.

namespace engine {

namespace {

// Below these speeds (m/s, rad/s) for two seconds a body falls asleep.
constexpr float kSleepLinearSpeed = 0.05f;
constexpr float kSleepAngularSpeed = 0.05f;

int DepthOf(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

void PhysicsWorld::ReleaseColliders(Rigidbody& body) {
    // They become static colliders at the next flush (or leave, when they are being destroyed too).
    for (Collider* collider : body.colliders_) {
        collider->mode_ = Collider::Mode::None;
        collider->body_ = nullptr;
        Queue(*collider);
    }
    body.colliders_.clear();
}

void PhysicsWorld::BuildBody(Rigidbody& body) {
    DestroyBody(body);
    body.rebuild_ = false;
    if (!body.wanted_) return;
    Transform& transform = body.transform();
    const btTransform objectPose = ObjectPose(transform);
    const btTransform toObject = objectPose.inverse();
    const float mass = std::max(body.mass_, 1e-4f);
    const bool kinematic = body.isKinematic_;

    btCollisionShape* shape = nullptr;
    btVector3 inertia(0, 0, 0);
    btTransform com = btTransform::getIdentity();
    auto childPose = [&](Collider& collider) {
        Vector3 position;
        Quaternion rotation;
        collider.ShapePose(position, rotation);
        return toObject * ToBt(position, rotation);
    };
    if (body.colliders_.empty()) {
        // A body without colliders still moves (and can be jointed), touching nothing.
        body.ownShape_ = std::make_unique<btEmptyShape>();
        shape = body.ownShape_.get();
        inertia = btVector3(1, 1, 1) * (mass * 0.1f);
    } else if (body.colliders_.size() == 1) {
        Collider& only = *body.colliders_[0];
        com = childPose(only);
        shape = only.shape_.get();
        if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, int(body.colliders_.size()));
        for (Collider* collider : body.colliders_)
            compound->addChildShape(childPose(*collider), collider->shape_.get());
        if (!kinematic) {
            // Spread the mass by volume, then put the body's frame on the principal axes.
            std::vector<btScalar> masses;
            float volume = 0;
            for (Collider* collider : body.colliders_) volume += collider->ShapeVolume(collider->builtScale_);
            for (Collider* collider : body.colliders_) {
                const float share = volume > 0 ? collider->ShapeVolume(collider->builtScale_) / volume
                                               : 1.0f / float(body.colliders_.size());
                masses.push_back(mass * share);
            }
            btTransform principal;
            compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
            const btTransform toPrincipal = principal.inverse();
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                compound->updateChildTransform(i, toPrincipal * compound->getChildTransform(i), false);
            compound->recalculateLocalAabb();
            com = principal;
        }
        shape = compound.get();
        body.ownShape_ = std::move(compound);
    }
    body.comPosition_ = FromBt(com.getOrigin());
    body.comRotation_ = FromBt(com.getRotation());

    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : inertia);
    info.m_startWorldTransform = objectPose * com;
    info.m_friction = kFriction;
    info.m_restitution = 0;
    // Damping per second, mapped so that small values behave like a drag coefficient.
    info.m_linearDamping = 1.0f - std::exp(-std::max(body.drag_, 0.0f));
    info.m_angularDamping = 1.0f - std::exp(-std::max(body.angularDrag_, 0.0f));
    info.m_linearSleepingThreshold = kSleepLinearSpeed;
    info.m_angularSleepingThreshold = kSleepAngularSpeed;
    body.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *body.body_;
    body.tag_ = {};
    body.tag_.body = &body;
    body.tag_.motion = kinematic ? PhysicsObjectTag::Motion::Kinematic : PhysicsObjectTag::Motion::Dynamic;
    rb.setUserPointer(&body.tag_);
    if (kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }
    if (!body.useGravity_) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.ApplySettings();
    body.syncedLayer_ = body.gameObject().layer();
    AddObject(rb, body.syncedLayer_);
    if (!body.useGravity_) rb.setGravity(btVector3(0, 0, 0));
    if (!kinematic) {
        rb.setLinearVelocity(ToBt(body.velocity_));
        rb.setAngularVelocity(ToBt(body.angularVelocity_));
    }
    body.syncedVersion_ = transform.version();
    body.buildSerial_ = ++nextBuildSerial_;
    body.depth_ = DepthOf(transform);
    auto at = std::upper_bound(bodies_.begin(), bodies_.end(), body.depth_,
                               [](int depth, const Rigidbody* other) { return depth < other->depth_; });
    bodies_.insert(at, &body);
    jointsChanged_ = true;
}

void PhysicsWorld::DestroyBody(Rigidbody& body) {
    if (!body.body_) return;
    // Joints hold references to the Bullet body: they go first and are rebuilt later.
    for (CharacterJoint* joint : joints_)
        if (joint->builtBody_ == &body || joint->builtConnected_ == &body) RemoveJoint(*joint);
    jointsChanged_ = true;
    if (!body.isKinematic_) {
        body.velocity_ = FromBt(body.body_->getLinearVelocity());
        body.angularVelocity_ = FromBt(body.body_->getAngularVelocity());
    }
    world_->removeRigidBody(body.body_.get());
    body.body_.reset();
    body.ownShape_.reset();
    std::erase(bodies_, &body);
}

}  // namespace engine
