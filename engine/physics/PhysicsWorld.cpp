/*
 * Runs the Bullet world behind the physics components. Each component registers for a record here;
 * changes to colliders and bodies are queued, and Flush applies them together: leaving bodies
 * first, then colliders, then body builds, then joints. A solid collider under a simulated body
 * becomes part of that body's shape, while others get a collision object of their own. FixedStep
 * syncs in, flushes, steps Bullet, syncs out and then delivers contacts. Queries flush first too,
 * so they see changes made since the last step.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Keeps pairs out of the broadphase that can never interact: other layers, parts of one body, pairs
// with nothing that responds, bodies linked by a joint that disables their collision.
class PairFilter final : public btOverlapFilterCallback {
public:
    // Bullet asks this when two boxes begin to overlap and keeps an accepted pair while they do. A
    // change to what the filter reads therefore reaches existing pairs only once the objects are
    // removed and added again, as ReAdd does.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const PhysicsObjectTag* ta = TagOf(a);
        const PhysicsObjectTag* tb = TagOf(b);
        if (ta && tb && !PairAllowed(*ta, *tb)) return false;
        // Bullet marks bodies linked by a constraint that disables their collision, and this check
        // reads the marks.
        return a->checkCollideWith(b) && b->checkCollideWith(a);
    }
};

// The shift is done unsigned because layer 31 needs the top bit; the int Bullet takes is then
// negative but holds the same bits.
int LayerBit(int layer) {
    return int(1u << uint32_t(layer));
}

// The nearest Rigidbody on the collider's object or above it, when it is to be simulated.
Rigidbody* SimulatedBodyFor(const Collider& collider) {
    // The search ends at the first Rigidbody even if it is disabled. Its colliders are then
    // treated as having no body and do not pass to one higher up.
    for (const Transform* t = &collider.transform(); t; t = t->parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>())
            return body->isActiveAndEnabled() ? body : nullptr;
    return nullptr;
}

}  // namespace

PhysicsWorld& PhysicsWorld::Of(App& app) {
    return app.System<PhysicsWorld>(kSystemOrder);
}

PhysicsWorld::PhysicsWorld(App& app) : app_(app) {
    // Bullet keeps plain pointers to these parts, so each is made before the one that uses it, and
    // all must outlive world_.
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    pairFilter_ = std::make_unique<PairFilter>();
    // Set while the world is still empty, so that no pair can form unfiltered.
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get());
    world_->setGravity(ToBt(gravity_));
    // Static objects' boxes are refreshed when we move them, not every step.
    world_->setForceUpdateAllAabbs(false);
    contacts_ = std::make_unique<ContactTracker>(*this);
    queries_ = std::make_unique<PhysicsQueries>(*world_);
}

PhysicsWorld::~PhysicsWorld() {
    // The App destroys its scene objects, and with them every physics component, before its systems.
    ENGINE_ASSERT(colliders_.Count() + bodyRecords_.Count() + joints_.Count() == 0,
                  "PhysicsWorld destroyed before its components");
    contacts_.reset();
    // The Bullet world's destructor still uses the broadphase and dispatcher, so it must go before
    // those members are destroyed.
    world_.reset();
}

// ---- settings ----

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
    // Bullet updates only awake bodies; sleeping ones must feel the change too.
    for (BodyRecord* body : bodies_)
        if (body->rigidBody && body->body.useGravity() && !body->body.isKinematic()) {
            body->rigidBody->setGravity(ToBt(gravity));
            body->rigidBody->activate();
        }
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Only notes the change; the next Flush adds the objects again, so several calls in a row cost
    // one pass.
    if (layers_.IgnoreCollision(layerA, layerB, ignore)) matrixChanged_ = true;
}

bool PhysicsWorld::HitsTriggers(QueryTriggerInteraction triggers) const {
    switch (triggers) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return queriesHitTriggers_;
}

// ---- registration ----

ColliderId PhysicsWorld::Register(Collider& collider, bool controller) {
    // The record lives on the heap and keeps its address. That matters because the queues, the
    // body lists and Bullet's user pointers all hold plain pointers to records or their tags. A
    // new record is neither wanted nor queued, so it has no effect until it is queued.
    return colliders_.Add(std::make_unique<ColliderRecord>(collider, controller));
}

BodyId PhysicsWorld::Register(Rigidbody& body) {
    return bodyRecords_.Add(std::make_unique<BodyRecord>(body));
}

JointId PhysicsWorld::Register(CharacterJoint& joint) {
    return joints_.Add(std::make_unique<JointRecord>(joint));
}

void PhysicsWorld::Queue(ColliderRecord& collider) {
    // The flag keeps a record in the queue at most once, however many changes are made before the
    // next Flush.
    if (collider.queued) return;
    collider.queued = true;
    colliderQueue_.push_back(&collider);
}

void PhysicsWorld::Queue(BodyRecord& body) {
    if (body.queued) return;
    body.queued = true;
    bodyQueue_.push_back(&body);
}

void PhysicsWorld::Unregister(ColliderId id) {
    ColliderRecord* collider = colliders_.Find(id);
    if (!collider) return;
    // The queue holds plain pointers, so the record must leave it before being freed.
    if (collider->queued) std::erase(colliderQueue_, collider);
    collider->wanted = false;
    // Takes the collider out of Bullet while its shape and object still exist; removing the record
    // frees both.
    TearDown(*collider);
    colliders_.Remove(id);
}

void PhysicsWorld::DropShape(ColliderRecord& collider) {
    // Must come before the shape is released, since the collision object or the body's shape still
    // points to it. Evaluate treats the missing shape as stale and builds a new one if the
    // collider is still wanted.
    TearDown(collider);
    collider.shape.reset();
    Queue(collider);
}

void PhysicsWorld::Unregister(BodyId id) {
    BodyRecord* body = bodyRecords_.Find(id);
    if (!body) return;
    if (body->queued) std::erase(bodyQueue_, body);
    // Cleared first because TearDown queues a collider's body only while it is wanted, and this
    // record is about to be freed.
    body->wanted = false;
    DestroyBody(*body);
    ReleaseColliders(*body);
    // Triggers that moved with the body are placed afresh at the next flush: none may keep the record.
    const std::vector<ColliderRecord*> standalone = standalone_;
    // Walks the copy because TearDown reorders and shrinks standalone_.
    for (ColliderRecord* collider : standalone)
        if (collider->body == body) {
            TearDown(*collider);
            Queue(*collider);
        }
    bodyRecords_.Remove(id);
}

void PhysicsWorld::Unregister(JointId id) {
    JointRecord* joint = joints_.Find(id);
    if (!joint) return;
    RemoveJoint(*joint);
    joints_.Remove(id);
}

void PhysicsWorld::Flush() {
    // Handled ahead of the early return below, which would otherwise skip a change to the layer
    // matrix alone.
    if (matrixChanged_) {
        matrixChanged_ = false;
        ReAddAll();
    }
    if (colliderQueue_.empty() && bodyQueue_.empty() && !jointsChanged_) return;
    // Bodies leaving the simulation go first, so that their colliders are then placed as static ones.
    for (size_t i = 0; i < bodyQueue_.size(); ++i) {
        BodyRecord& body = *bodyQueue_[i];
        if (body.wanted) continue;
        DestroyBody(body);
        ReleaseColliders(body);
    }
    // Attaching or detaching a collider queues its body, so this loop can add to bodyQueue_.
    // Bodies are therefore built only afterwards, and a body that gains three colliders in one
    // flush is built once.
    for (size_t i = 0; i < colliderQueue_.size(); ++i) Evaluate(*colliderQueue_[i]);
    colliderQueue_.clear();
    for (size_t i = 0; i < bodyQueue_.size(); ++i) {
        BodyRecord& body = *bodyQueue_[i];
        body.queued = false;
        if (body.wanted && (body.rebuild || !body.rigidBody)) BuildBody(body);
    }
    bodyQueue_.clear();
    // Comes last because constraints refer to the Bullet bodies, which may just have been
    // replaced.
    if (jointsChanged_) UpdateJoints();
}

void PhysicsWorld::PrepareQuery() {
    Flush();
    SyncControllers();
}

// Works out how the collider should be registered now, compares that with how it is, and registers
// it again only if something differs. Under a wanted body a solid becomes Attached and a trigger
// Standalone with that body as owner; without one, both are Standalone with no owner.
void PhysicsWorld::Evaluate(ColliderRecord& collider) {
    using Mode = ColliderRecord::Mode;
    collider.queued = false;
    Collider& component = collider.collider;
    Mode want = Mode::None;
    BodyRecord* body = nullptr;
    if (collider.wanted) {
        if (collider.controller) {
            want = Mode::Controller;
        } else {
            if (Rigidbody* simulated = SimulatedBodyFor(component)) body = Find(simulated->physicsId());
            // A body leaving the simulation in this flush no longer counts, so its solids become
            // static objects.
            if (body && !body->wanted) body = nullptr;
            want = body && !component.isTrigger() ? Mode::Attached : Mode::Standalone;
        }
    }
    const Vector3 scale = component.ShapeScale();
    // Only a solid on a non-kinematic body asks for the convex variant. Moving a collider between
    // such a body and a static or kinematic role thus makes its shape stale.
    const bool forDynamic =
        want == Mode::Attached && !body->body.isKinematic() && component.HasConvexVariant();
    // The small tolerance on scale keeps rounding in a recomputed scale from forcing a rebuild.
    const bool shapeStale = collider.rebuild || !collider.shape ||
                            !Vector3::Approximately(scale, collider.builtScale, 1e-6f) ||
                            forDynamic != collider.builtForDynamic;
    const bool sameRegistration = want == collider.mode && body == collider.body;
    if (sameRegistration && !shapeStale) return;
    // Must precede BuildShape, which replaces the shape that the old object or body still points
    // to.
    TearDown(collider);
    // `rebuild` is left as it is, so a shape that went stale while the collider was off is built
    // when it is next wanted.
    if (want == Mode::None) return;
    if (shapeStale) BuildShape(collider, forDynamic);
    // A new shape alone keeps the collider's contacts going; a new registration starts afresh.
    if (!sameRegistration) collider.contactId = ++nextContactId_;
    // Set before the switch because CreateStandalone adds the object under syncedLayer.
    collider.syncedLayer = component.gameObject().layer();
    collider.syncedVersion = component.transform().version();
    switch (want) {
        case Mode::Attached:
            collider.mode = Mode::Attached;
            collider.body = body;
            body->colliders.push_back(&collider);
            // Nothing is added to Bullet here; the body picks up the new child when Flush builds
            // it after the colliders.
            body->rebuild = true;
            Queue(*body);
            break;
        case Mode::Standalone:
            CreateStandalone(collider, body, false);
            break;
        case Mode::Controller:
            CreateStandalone(collider, nullptr, true);
            break;
        case Mode::None:
            break;
    }
}

// Undoes a registration and leaves the collider in mode None with no body and an empty tag. The
// shape is kept, so a collider that only changes its role can use it again. Calling it on an
// unregistered collider does no harm.
void PhysicsWorld::TearDown(ColliderRecord& collider) {
    using Mode = ColliderRecord::Mode;
    switch (collider.mode) {
        case Mode::None:
            break;
        case Mode::Attached: {
            BodyRecord& body = *collider.body;
            // The whole body goes, because its shape contains this collider's. The other colliders
            // stay in the list, and the body is queued to be built again from them if it is still
            // wanted.
            DestroyBody(body);
            std::erase(body.colliders, &collider);
            body.rebuild = true;
            if (body.wanted) Queue(body);
            break;
        }
        case Mode::Standalone:
        case Mode::Controller: {
            world_->removeCollisionObject(collider.object.get());
            collider.object.reset();
            const size_t index = collider.standaloneIndex;
            // Fills the gap with the last entry, which avoids shifting the rest: removing B at
            // index 1 from A, B, C, D leaves A, D, C, with D's index now 1. If the collider is
            // itself the last, it briefly gets its own index back, so SIZE_MAX is set only after
            // this.
            standalone_.back()->standaloneIndex = index;
            standalone_[index] = standalone_.back();
            standalone_.pop_back();
            collider.standaloneIndex = SIZE_MAX;
            if (collider.mode == Mode::Controller) std::erase(controllers_, &collider);
            break;
        }
    }
    collider.mode = Mode::None;
    collider.body = nullptr;
    collider.tag = {};
}

void PhysicsWorld::BuildShape(ColliderRecord& collider, bool forDynamicBody) {
    const Vector3 scale = collider.collider.ShapeScale();
    collider.shape = collider.collider.BuildShape(scale, forDynamicBody);
    // Evaluate compares this and the flag below with the current values to tell whether the shape
    // is stale.
    collider.builtScale = scale;
    collider.builtForDynamic = forDynamicBody;
    collider.rebuild = false;
}

void PhysicsWorld::CreateStandalone(ColliderRecord& collider, BodyRecord* owner, bool controller) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider.shape.get());
    PhysicsObjectTag& tag = collider.tag;
    tag = {};
    tag.collider = &collider;
    tag.body = owner;
    // A controller always blocks, whatever its component's trigger switch says.
    tag.trigger = collider.collider.isTrigger() && !controller;
    // An object that follows a body or a controller moves between steps, so Bullet must treat it
    // as kinematic; the rest is static.
    tag.motion = controller || owner ? PhysicsObjectTag::Motion::Kinematic : PhysicsObjectTag::Motion::Static;
    int flags = object->getCollisionFlags();
    flags |= tag.motion == PhysicsObjectTag::Motion::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                            : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (tag.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setFriction(kFriction);
    // Bullet stores the address only. The tag sits in the record, which outlives this object.
    object->setUserPointer(&tag);
    // Static solids need no per-step work; triggers and controllers stay awake so that their
    // overlaps are refreshed every step.
    if (tag.motion == PhysicsObjectTag::Motion::Static && !tag.trigger)
        object->setActivationState(ISLAND_SLEEPING);
    else
        object->forceActivationState(DISABLE_DEACTIVATION);
    Vector3 position;
    Quaternion rotation;
    collider.collider.ShapePose(position, rotation);
    // The pose must be set before AddObject, because Bullet computes the broadphase box on adding.
    // Boxes of sleeping objects are not refreshed by the step, so a static object added first
    // would keep a box in the wrong place.
    object->setWorldTransform(ToBt(position, rotation));
    collider.object = std::move(object);
    collider.mode = controller ? ColliderRecord::Mode::Controller : ColliderRecord::Mode::Standalone;
    collider.body = owner;
    AddObject(*collider.object, collider.syncedLayer);
    // Taken before the push, the size is the index the collider is about to get; TearDown relies
    // on it.
    collider.standaloneIndex = standalone_.size();
    standalone_.push_back(&collider);
    if (controller) controllers_.push_back(&collider);
}

// The group is the layer's own bit and the mask the layers it collides with, so an object on layer
// 3 gets group 8. Queries select by the same group.
void PhysicsWorld::AddObject(btCollisionObject& object, int layer) {
    const int group = LayerBit(layer);
    const int mask = int(CollisionMask(layer));
    // A rigid body must be added as one, or Bullet would test it for collisions but never simulate
    // it.
    if (auto* body = btRigidBody::upcast(&object))
        world_->addRigidBody(body, group, mask);
    else
        world_->addCollisionObject(&object, group, mask);
}

void PhysicsWorld::ReAdd(btCollisionObject& object, int layer) {
    // Bullet copies group and mask into the broadphase proxy on adding. Removing the object
    // discards the proxy and its pairs, so the new values and the pair filter apply from scratch.
    world_->removeCollisionObject(&object);
    AddObject(object, layer);
}

void PhysicsWorld::ReAddAll() {
    // Attached colliders have no object of their own and are covered by their bodies below.
    for (ColliderRecord* collider : standalone_) ReAdd(*collider->object, collider->syncedLayer);
    for (BodyRecord* body : bodies_)
        if (body->rigidBody) ReAdd(*body->rigidBody, body->syncedLayer);
}

// ---- stepping ----

void PhysicsWorld::FixedStep(float dt) {
    SyncIn();
    Flush();
    // Read after Flush, which may have rebuilt bodies, and before the step, in which the solver
    // changes the velocities. Kinematic bodies count as standing still here.
    for (BodyRecord* body : bodies_)
        body->stepStartVelocity =
            body->body.isKinematic() ? Vector3() : FromBt(body->rigidBody->getLinearVelocity());
    // With 0 substeps Bullet advances by exactly dt in a single step and does not split or
    // interpolate the time; the caller is what keeps the step fixed.
    world_->stepSimulation(dt, 0);
    SyncOut();
    contacts_->Collect(*dispatcher_);
    contacts_->Deliver();
}

// ---- queries ----

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    PrepareQuery();
    // The cast keeps the bits, so a mask of -1 selects all 32 layers.
    return queries_->Raycast(origin, direction, hit, maxDistance, uint32_t(layerMask),
                             HitsTriggers(triggers));
}

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              int layerMask, QueryTriggerInteraction triggers,
                              std::vector<RaycastHit>& hits) {
    PrepareQuery();
    queries_->RaycastAll(origin, direction, maxDistance, uint32_t(layerMask), HitsTriggers(triggers), hits);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                              float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    PrepareQuery();
    return queries_->SphereCast(origin, radius, direction, hit, maxDistance, uint32_t(layerMask),
                                HitsTriggers(triggers));
}

bool PhysicsWorld::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                 QueryTriggerInteraction triggers, std::vector<Collider*>* out) {
    PrepareQuery();
    // With both ends at the same point the capsule has no length, and the query tests a plain
    // sphere.
    return queries_->OverlapCapsule(position, position, radius, uint32_t(layerMask), HitsTriggers(triggers),
                                    out);
}

bool PhysicsWorld::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                                  QueryTriggerInteraction triggers, std::vector<Collider*>* out) {
    // Flushing can create and destroy Bullet objects, so it has to finish before the test begins
    // to walk them.
    PrepareQuery();
    return queries_->OverlapCapsule(point0, point1, radius, uint32_t(layerMask), HitsTriggers(triggers), out);
}

}  // namespace engine
