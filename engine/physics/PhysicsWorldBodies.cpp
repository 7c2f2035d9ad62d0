/*
 * Builds the Bullet rigid body for a body record and tears it down again. BuildBody takes the
 * colliders already attached to the record, derives a shape, a mass distribution and a
 * centre-of-mass frame from them, adds the body to the world and files the record in bodies_ by
 * hierarchy depth. DestroyBody reverses this but saves the velocities, so a rebuild carries the
 * motion on. Collider shapes must exist before BuildBody runs, since the body refers to them by
 * raw pointer. Both set jointsChanged_, because constraints cannot outlive the body they were made
 * for.
 */
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Building and tearing down the Bullet bodies of the world's rigid bodies.

namespace engine {

namespace {

// Below these speeds (m/s, rad/s) for two seconds a body falls asleep.
constexpr float kSleepLinearSpeed = 0.05f;
constexpr float kSleepAngularSpeed = 0.05f;

// Counts the ancestors: a root gives 0, a grandchild of a root gives 2.
int DepthOf(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

void PhysicsWorld::ReleaseColliders(BodyRecord& body) {
    // They become static colliders at the next flush (or leave, when they are being destroyed too).
    for (ColliderRecord* collider : body.colliders) {
        collider->mode = ColliderRecord::Mode::None;
        collider->body = nullptr;
        Queue(*collider);
    }
    body.colliders.clear();
}

// Starts with a teardown, so it may be called on a body that is already built; a record that is no
// longer wanted simply ends up without one.
void PhysicsWorld::BuildBody(BodyRecord& body) {
    DestroyBody(body);
    body.rebuild = false;
    if (!body.wanted) return;
    Transform& transform = body.body.transform();
    const btTransform objectPose = ObjectPose(transform);
    const btTransform toObject = objectPose.inverse();
    // Bullet treats zero mass as immovable, so a dynamic body needs a small positive floor.
    const float mass = std::max(body.body.mass(), 1e-4f);
    const bool kinematic = body.body.isKinematic();

    btCollisionShape* shape = nullptr;
    btVector3 inertia(0, 0, 0);
    btTransform com = btTransform::getIdentity();
    // Re-expresses a collider's world pose relative to the body's object.
    auto childPose = [&](ColliderRecord& collider) {
        Vector3 position;
        Quaternion rotation;
        collider.collider.ShapePose(position, rotation);
        return toObject * ToBt(position, rotation);
    };
    if (body.colliders.empty()) {
        // A body without colliders still moves (and can be jointed), touching nothing.
        body.ownShape = std::make_unique<btEmptyShape>();
        shape = body.ownShape.get();
        // An empty shape has no inertia of its own, and zero inertia would stop the body from
        // turning. Mass 2 gives 0.2 on each axis.
        inertia = btVector3(1, 1, 1) * (mass * 0.1f);
    } else if (body.colliders.size() == 1) {
        // A single shape is used directly, without a compound: the body frame becomes the
        // collider's frame, and com holds its offset from the object.
        ColliderRecord& only = *body.colliders[0];
        com = childPose(only);
        shape = only.shape.get();
        if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    } else {
        // The compound only points at the child shapes, which stay owned by their collider
        // records.
        auto compound = std::make_unique<btCompoundShape>(true, int(body.colliders.size()));
        for (ColliderRecord* collider : body.colliders)
            compound->addChildShape(childPose(*collider), collider->shape.get());
        if (!kinematic) {
            // Spread the mass by volume, then put the body's frame on the principal axes.
            std::vector<btScalar> masses;
            float volume = 0;
            for (ColliderRecord* collider : body.colliders)
                volume += collider->collider.ShapeVolume(collider->builtScale);
            for (ColliderRecord* collider : body.colliders) {
                // With mass 8, volumes 1 and 3 receive 2 and 6. If the total volume is zero, the
                // mass is split evenly, which avoids dividing by zero.
                const float share = volume > 0 ? collider->collider.ShapeVolume(collider->builtScale) / volume
                                               : 1.0f / float(body.colliders.size());
                masses.push_back(mass * share);
            }
            btTransform principal;
            compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
            // The body will sit at objectPose * principal, so the children are shifted by the
            // inverse to keep their world poses. The bounds are recomputed once after the loop,
            // not per child.
            const btTransform toPrincipal = principal.inverse();
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                compound->updateChildTransform(i, toPrincipal * compound->getChildTransform(i), false);
            compound->recalculateLocalAabb();
            com = principal;
        }
        shape = compound.get();
        body.ownShape = std::move(compound);
    }
    // Kept for the sync passes, which convert between the object's pose and Bullet's
    // centre-of-mass pose.
    body.comPosition = FromBt(com.getOrigin());
    body.comRotation = FromBt(com.getRotation());

    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape,
                                                  kinematic ? btVector3(0, 0, 0) : inertia);
    info.m_startWorldTransform = objectPose * com;
    info.m_friction = kFriction;
    info.m_restitution = 0;
    // Damping per second, mapped so that small values behave like a drag coefficient.
    info.m_linearDamping = 1.0f - std::exp(-std::max(body.body.drag(), 0.0f));
    // Bullet scales velocity by (1 - damping)^dt, so this yields exp(-drag * dt). Drag 1 gives a
    // damping of about 0.632; negative drag counts as 0.
    info.m_angularDamping = 1.0f - std::exp(-std::max(body.body.angularDrag(), 0.0f));
    info.m_linearSleepingThreshold = kSleepLinearSpeed;
    info.m_angularSleepingThreshold = kSleepAngularSpeed;
    body.rigidBody = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *body.rigidBody;
    body.tag = {};
    body.tag.body = &body;
    body.tag.motion = kinematic ? PhysicsObjectTag::Motion::Kinematic : PhysicsObjectTag::Motion::Dynamic;
    rb.setUserPointer(&body.tag);
    if (kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }
    // Must be set before AddObject, because adding a body to the world gives it the world's
    // gravity unless this flag is present.
    if (!body.body.useGravity()) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    ApplyConstraints(rb, body.body.constraints());
    body.syncedLayer = body.body.gameObject().layer();
    AddObject(rb, body.syncedLayer);
    if (!body.body.useGravity()) rb.setGravity(btVector3(0, 0, 0));
    if (!kinematic) {
        // Restores the velocities that DestroyBody saved.
        rb.setLinearVelocity(ToBt(body.velocity));
        rb.setAngularVelocity(ToBt(body.angularVelocity));
    }
    // Marks the current transform as already copied, so the next SyncIn does not treat it as a
    // teleport.
    body.syncedVersion = transform.version();
    body.buildSerial = ++nextBuildSerial_;
    body.depth = DepthOf(transform);
    // Inserts after the bodies of equal depth: a 1 joining depths 0, 1, 1, 2 lands just before the
    // 2. SyncOut relies on parents coming first.
    auto at = std::upper_bound(bodies_.begin(), bodies_.end(), body.depth,
                               [](int depth, const BodyRecord* other) { return depth < other->depth; });
    bodies_.insert(at, &body);
    jointsChanged_ = true;
}

void PhysicsWorld::DestroyBody(BodyRecord& body) {
    if (!body.rigidBody) return;
    // Joints hold references to the Bullet body: they go first and are rebuilt later.
    joints_.ForEach([&](JointRecord& joint) {
        if (joint.builtBody == &body || joint.builtConnected == &body) RemoveJoint(joint);
    });
    jointsChanged_ = true;
    if (!body.body.isKinematic()) {
        body.velocity = FromBt(body.rigidBody->getLinearVelocity());
        body.angularVelocity = FromBt(body.rigidBody->getAngularVelocity());
    }
    // The world holds a raw pointer, so the body leaves it before being freed; the shape goes last
    // because the body refers to it.
    world_->removeRigidBody(body.rigidBody.get());
    body.rigidBody.reset();
    body.ownShape.reset();
    std::erase(bodies_, &body);
}

}  // namespace engine
