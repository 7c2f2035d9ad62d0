#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Keeps pairs out of the broadphase that can never interact: other layers, parts of one body, pairs
// with nothing that responds, bodies linked by a joint that disables their collision.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const PhysicsObjectTag* ta = TagOf(a);
        const PhysicsObjectTag* tb = TagOf(b);
        if (ta && tb && !PairAllowed(*ta, *tb)) return false;
        return a->checkCollideWith(b) && b->checkCollideWith(a);
    }
};

int LayerBit(int layer) {
    return int(1u << uint32_t(layer));
}

// The nearest Rigidbody on the collider's object or above it, when it is to be simulated.
Rigidbody* SimulatedBodyFor(const Collider& collider) {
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
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    pairFilter_ = std::make_unique<PairFilter>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get());
    world_->setGravity(ToBt(gravity_));
    // Static objects' boxes are refreshed when we move them, not every step.
    world_->setForceUpdateAllAabbs(false);
    contacts_ = std::make_unique<ContactTracker>();
    queries_ = std::make_unique<PhysicsQueries>(*this);
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the App's systems go; any still registered are cut loose so
    // that their own teardown does not reach this world.
    for (CharacterJoint* joint : joints_) {
        RemoveJoint(*joint);
        joint->world_ = nullptr;
    }
    for (Rigidbody* body : bodies_) {
        if (body->body_) world_->removeRigidBody(body->body_.get());
        body->world_ = nullptr;
    }
    for (Collider* collider : standalone_) {
        world_->removeCollisionObject(collider->object_.get());
        collider->world_ = nullptr;
    }
    for (Collider* collider : colliderQueue_) collider->world_ = nullptr;
    for (Rigidbody* body : bodyQueue_) body->world_ = nullptr;
    contacts_.reset();
    world_.reset();
}

// ---- settings ----

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
    // Bullet updates only awake bodies; sleeping ones must feel the change too.
    for (Rigidbody* body : bodies_)
        if (body->body_ && body->useGravity_ && !body->isKinematic_) {
            body->body_->setGravity(ToBt(gravity));
            body->body_->activate();
        }
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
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

void PhysicsWorld::Queue(Collider& collider) {
    if (collider.queued_) return;
    collider.queued_ = true;
    colliderQueue_.push_back(&collider);
}

void PhysicsWorld::Queue(Rigidbody& body) {
    if (body.queued_) return;
    body.queued_ = true;
    bodyQueue_.push_back(&body);
}

void PhysicsWorld::Queue(CharacterJoint& joint) {
    if (joint.index_ == SIZE_MAX) {
        joint.index_ = joints_.size();
        joints_.push_back(&joint);
    }
    jointsChanged_ = true;
}

void PhysicsWorld::Detach(Collider& collider) {
    if (collider.queued_) {
        std::erase(colliderQueue_, &collider);
        collider.queued_ = false;
    }
    collider.wanted_ = false;
    TearDown(collider);
}

void PhysicsWorld::DropShape(Collider& collider) {
    TearDown(collider);
    Queue(collider);
}

void PhysicsWorld::Detach(Rigidbody& body) {
    if (body.queued_) {
        std::erase(bodyQueue_, &body);
        body.queued_ = false;
    }
    body.wanted_ = false;
    DestroyBody(body);
    ReleaseColliders(body);
}

void PhysicsWorld::Detach(CharacterJoint& joint) {
    RemoveJoint(joint);
    if (joint.index_ != SIZE_MAX) {
        joints_.back()->index_ = joint.index_;
        joints_[joint.index_] = joints_.back();
        joints_.pop_back();
        joint.index_ = SIZE_MAX;
    }
}

void PhysicsWorld::Flush() {
    if (matrixChanged_) {
        matrixChanged_ = false;
        ReAddAll();
    }
    if (colliderQueue_.empty() && bodyQueue_.empty() && !jointsChanged_) return;
    // Bodies leaving the simulation go first, so that their colliders are then placed as static ones.
    for (size_t i = 0; i < bodyQueue_.size(); ++i) {
        Rigidbody& body = *bodyQueue_[i];
        if (body.wanted_) continue;
        DestroyBody(body);
        ReleaseColliders(body);
    }
    for (size_t i = 0; i < colliderQueue_.size(); ++i) Evaluate(*colliderQueue_[i]);
    colliderQueue_.clear();
    for (size_t i = 0; i < bodyQueue_.size(); ++i) {
        Rigidbody& body = *bodyQueue_[i];
        body.queued_ = false;
        if (body.wanted_ && (body.rebuild_ || !body.body_)) BuildBody(body);
    }
    bodyQueue_.clear();
    if (jointsChanged_) UpdateJoints();
}

void PhysicsWorld::PrepareQuery() {
    Flush();
    SyncControllers();
}

void PhysicsWorld::Evaluate(Collider& collider) {
    collider.queued_ = false;
    Collider::Mode want = Collider::Mode::None;
    Rigidbody* body = nullptr;
    if (collider.wanted_) {
        if (collider.isController_) {
            want = Collider::Mode::Controller;
        } else {
            body = SimulatedBodyFor(collider);
            if (body && !body->wanted_) body = nullptr;
            want = body && !collider.isTrigger_ ? Collider::Mode::Attached : Collider::Mode::Standalone;
        }
    }
    const Vector3 scale = collider.ShapeScale();
    const bool forDynamic =
        want == Collider::Mode::Attached && !body->isKinematic_ && collider.HasConvexVariant();
    const bool shapeStale = collider.rebuild_ || !collider.shape_ ||
                            !Vector3::Approximately(scale, collider.builtScale_, 1e-6f) ||
                            forDynamic != collider.builtForDynamic_;
    const bool sameRegistration = want == collider.mode_ && body == collider.body_;
    if (sameRegistration && !shapeStale) return;
    TearDown(collider);
    if (want == Collider::Mode::None) return;
    if (shapeStale) BuildShape(collider, forDynamic);
    // A new shape alone keeps the collider's contacts going; a new registration starts afresh.
    if (!sameRegistration) collider.contactId_ = ++nextContactId_;
    collider.syncedLayer_ = collider.gameObject().layer();
    collider.syncedVersion_ = collider.transform().version();
    switch (want) {
        case Collider::Mode::Attached:
            collider.mode_ = Collider::Mode::Attached;
            collider.body_ = body;
            body->colliders_.push_back(&collider);
            body->rebuild_ = true;
            Queue(*body);
            break;
        case Collider::Mode::Standalone:
            CreateStandalone(collider, body, false);
            break;
        case Collider::Mode::Controller:
            CreateStandalone(collider, nullptr, true);
            break;
        case Collider::Mode::None:
            break;
    }
}

void PhysicsWorld::TearDown(Collider& collider) {
    switch (collider.mode_) {
        case Collider::Mode::None:
            break;
        case Collider::Mode::Attached: {
            Rigidbody& body = *collider.body_;
            DestroyBody(body);
            std::erase(body.colliders_, &collider);
            body.rebuild_ = true;
            if (body.wanted_) Queue(body);
            break;
        }
        case Collider::Mode::Standalone:
        case Collider::Mode::Controller: {
            world_->removeCollisionObject(collider.object_.get());
            collider.object_.reset();
            const size_t index = collider.standaloneIndex_;
            standalone_.back()->standaloneIndex_ = index;
            standalone_[index] = standalone_.back();
            standalone_.pop_back();
            collider.standaloneIndex_ = SIZE_MAX;
            if (collider.mode_ == Collider::Mode::Controller) std::erase(controllers_, &collider);
            break;
        }
    }
    collider.mode_ = Collider::Mode::None;
    collider.body_ = nullptr;
    collider.tag_ = {};
}

void PhysicsWorld::BuildShape(Collider& collider, bool forDynamicBody) {
    const Vector3 scale = collider.ShapeScale();
    collider.shape_ = collider.BuildShape(scale, forDynamicBody);
    collider.builtScale_ = scale;
    collider.builtForDynamic_ = forDynamicBody;
    collider.rebuild_ = false;
}

void PhysicsWorld::CreateStandalone(Collider& collider, Rigidbody* owner, bool controller) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider.shape_.get());
    PhysicsObjectTag& tag = collider.tag_;
    tag = {};
    tag.collider = &collider;
    tag.body = owner;
    tag.trigger = collider.isTrigger_ && !controller;
    tag.motion = controller || owner ? PhysicsObjectTag::Motion::Kinematic : PhysicsObjectTag::Motion::Static;
    int flags = object->getCollisionFlags();
    flags |= tag.motion == PhysicsObjectTag::Motion::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                            : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (tag.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setFriction(kFriction);
    object->setUserPointer(&tag);
    // Static solids need no per-step work; triggers and controllers stay awake so that their
    // overlaps are refreshed every step.
    if (tag.motion == PhysicsObjectTag::Motion::Static && !tag.trigger)
        object->setActivationState(ISLAND_SLEEPING);
    else
        object->forceActivationState(DISABLE_DEACTIVATION);
    Vector3 position;
    Quaternion rotation;
    collider.ShapePose(position, rotation);
    object->setWorldTransform(ToBt(position, rotation));
    collider.object_ = std::move(object);
    collider.mode_ = controller ? Collider::Mode::Controller : Collider::Mode::Standalone;
    collider.body_ = owner;
    AddObject(*collider.object_, collider.syncedLayer_);
    collider.standaloneIndex_ = standalone_.size();
    standalone_.push_back(&collider);
    if (controller) controllers_.push_back(&collider);
}

void PhysicsWorld::AddObject(btCollisionObject& object, int layer) {
    const int group = LayerBit(layer);
    const int mask = int(CollisionMask(layer));
    if (auto* body = btRigidBody::upcast(&object))
        world_->addRigidBody(body, group, mask);
    else
        world_->addCollisionObject(&object, group, mask);
}

void PhysicsWorld::ReAdd(btCollisionObject& object, int layer) {
    world_->removeCollisionObject(&object);
    AddObject(object, layer);
}

void PhysicsWorld::ReAddAll() {
    for (Collider* collider : standalone_) ReAdd(*collider->object_, collider->syncedLayer_);
    for (Rigidbody* body : bodies_)
        if (body->body_) ReAdd(*body->body_, body->syncedLayer_);
}

// ---- stepping ----

void PhysicsWorld::FixedStep(float dt) {
    SyncIn();
    Flush();
    for (Rigidbody* body : bodies_)
        body->stepStartVelocity_ = body->isKinematic_ ? Vector3() : FromBt(body->body_->getLinearVelocity());
    world_->stepSimulation(dt, 0);
    SyncOut();
    contacts_->Collect(*dispatcher_);
    contacts_->Deliver();
}

// ---- queries ----

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    PrepareQuery();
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
    return queries_->OverlapCapsule(position, position, radius, uint32_t(layerMask), HitsTriggers(triggers),
                                    out);
}

bool PhysicsWorld::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                                  QueryTriggerInteraction triggers, std::vector<Collider*>* out) {
    PrepareQuery();
    return queries_->OverlapCapsule(point0, point1, radius, uint32_t(layerMask), HitsTriggers(triggers), out);
}

}  // namespace engine
