#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Assert.h"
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

// Bullet multiplies the frictions of the two objects in contact; this value on every object gives a
// combined friction of 0.6.
constexpr float kFriction = 0.7745967f;
// Below these speeds (m/s, rad/s) for two seconds a body falls asleep.
constexpr float kSleepLinearSpeed = 0.05f;
constexpr float kSleepAngularSpeed = 0.05f;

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

int DepthOf(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

btTransform ObjectPose(const Transform& t) {
    return ToBt(t.position(), t.rotation());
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
    collisionMasks_.fill(~0u);
    layerNames_[0] = "Default";
    layerNames_[kIgnoreQueriesLayer] = "Ignore Queries";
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

void PhysicsWorld::SetLayerName(int layer, std::string name) {
    ENGINE_ASSERT(layer >= 0 && layer < kLayerCount, "SetLayerName: layer out of range");
    layerNames_[size_t(layer)] = std::move(name);
}

const std::string& PhysicsWorld::LayerName(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return noName_;
    return layerNames_[size_t(layer)];
}

int PhysicsWorld::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (layerNames_[size_t(i)] == name) return i;
    return -1;
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    ENGINE_ASSERT(layerA >= 0 && layerA < kLayerCount && layerB >= 0 && layerB < kLayerCount,
                  "IgnoreLayerCollision: layer out of range");
    if (GetIgnoreLayerCollision(layerA, layerB) == ignore) return;
    const uint32_t bitA = 1u << uint32_t(layerA), bitB = 1u << uint32_t(layerB);
    if (ignore) {
        collisionMasks_[size_t(layerA)] &= ~bitB;
        collisionMasks_[size_t(layerB)] &= ~bitA;
    } else {
        collisionMasks_[size_t(layerA)] |= bitB;
        collisionMasks_[size_t(layerB)] |= bitA;
    }
    matrixChanged_ = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
    return (collisionMasks_[size_t(layerA)] & (1u << uint32_t(layerB))) == 0;
}

uint32_t PhysicsWorld::CollisionMask(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return 0;
    return collisionMasks_[size_t(layer)];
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

void PhysicsWorld::ReleaseColliders(Rigidbody& body) {
    // They become static colliders at the next flush (or leave, when they are being destroyed too).
    for (Collider* collider : body.colliders_) {
        collider->mode_ = Collider::Mode::None;
        collider->body_ = nullptr;
        Queue(*collider);
    }
    body.colliders_.clear();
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

// ---- transforms ----

void PhysicsWorld::PlaceStandalone(Collider& collider) {
    Vector3 position;
    Quaternion rotation;
    collider.ShapePose(position, rotation);
    collider.object_->setWorldTransform(ToBt(position, rotation));
    world_->updateSingleAabb(collider.object_.get());
}

void PhysicsWorld::SyncStandalone(Collider& collider) {
    GameObject& go = collider.gameObject();
    if (go.layer() != collider.syncedLayer_) {
        collider.syncedLayer_ = go.layer();
        ReAdd(*collider.object_, collider.syncedLayer_);
    }
    const uint64_t version = go.transform().version();
    if (version == collider.syncedVersion_) return;
    collider.syncedVersion_ = version;
    if (!collider.isController_ &&
        !Vector3::Approximately(collider.ShapeScale(), collider.builtScale_, 1e-6f)) {
        // A new scale needs a new shape: rebuild at the next flush.
        collider.rebuild_ = true;
        Queue(collider);
        return;
    }
    PlaceStandalone(collider);
}

void PhysicsWorld::SyncControllers() {
    for (Collider* controller : controllers_) SyncStandalone(*controller);
}

void PhysicsWorld::SyncIn() {
    for (size_t i = 0; i < standalone_.size(); ++i) SyncStandalone(*standalone_[i]);
    for (Rigidbody* body : bodies_) {
        btRigidBody& rb = *body->body_;
        GameObject& go = body->gameObject();
        if (go.layer() != body->syncedLayer_) {
            body->syncedLayer_ = go.layer();
            ReAdd(rb, body->syncedLayer_);
            rb.activate();
        }
        Transform& t = go.transform();
        const btTransform com = ToBt(body->comPosition_, body->comRotation_);
        const bool moved = t.version() != body->syncedVersion_;
        if (moved) {
            // Setting the transform teleports: no velocity is derived from the jump.
            const btTransform pose = ObjectPose(t) * com;
            rb.setWorldTransform(pose);
            rb.setInterpolationWorldTransform(pose);
            body->syncedVersion_ = t.version();
            rb.activate();
        }
        if (body->hasMovePosition_ || body->hasMoveRotation_) {
            btTransform objectPose = ObjectPose(t);
            if (body->hasMovePosition_) objectPose.setOrigin(ToBt(body->movePosition_));
            if (body->hasMoveRotation_) objectPose.setRotation(ToBt(body->moveRotation_));
            const btTransform pose = objectPose * com;
            rb.setWorldTransform(pose);
            // Kinematic bodies derive their velocity from the move; dynamic ones are placed.
            if (!body->isKinematic_) rb.setInterpolationWorldTransform(pose);
            rb.activate();
        }
    }
}

void PhysicsWorld::SyncOut() {
    for (Rigidbody* body : bodies_) {
        btRigidBody& rb = *body->body_;
        Transform& t = body->transform();
        const bool moved = body->hasMovePosition_ || body->hasMoveRotation_;
        body->hasMovePosition_ = body->hasMoveRotation_ = false;
        if (body->isKinematic_) {
            if (!moved) continue;
        } else if (!rb.isActive() && t.version() == body->syncedVersion_) {
            // Asleep and not shifted by a parent written above: nothing to write.
            continue;
        }
        const btTransform pose =
            rb.getWorldTransform() * ToBt(body->comPosition_, body->comRotation_).inverse();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).normalized());
        body->syncedVersion_ = t.version();
    }
}

void PhysicsWorld::SyncTransforms() {
    SyncIn();
    Flush();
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
