#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AppSystem.h"
#include "engine/SlotTable.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsIds.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsTypes.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btOverlapFilterCallback;
class btSequentialImpulseConstraintSolver;

namespace engine {

class App;
class CharacterJoint;
class Collider;
class ContactTracker;
class PhysicsQueries;
class Rigidbody;

// The App's physics: one Bullet world holding the colliders, bodies and joints of the active scene
// and of the objects kept across scene loads (objects leave it as their scene unloads). It steps in
// every fixed step of the App: transforms changed since the last step are copied in, the world
// advances by the fixed delta time, dynamic bodies' poses are copied out to their transforms, and
// then trigger and collision callbacks run.
//
// Also holds the physics settings of the App: gravity, 32 layers with names and a collision matrix,
// and whether queries hit triggers by default. Game code usually reaches it through engine::Physics
// and engine::LayerMask; components register themselves.
//
// Queries see the world as of the latest step, plus every change made through the physics
// components (colliders switched on or off, controller moves, body moves); transforms of static
// colliders set since the step are seen after the next step or SyncTransforms. Controllers are
// always seen where their objects are.
class PhysicsWorld final : public AppSystem {
public:
    static constexpr int kLayerCount = PhysicsLayers::kCount;
    static constexpr int kSystemOrder = -100;
    // The layer that default queries skip.
    static constexpr int kIgnoreQueriesLayer = PhysicsLayers::kIgnoreQueries;

    // The App's physics world (created on first use).
    static PhysicsWorld& Of(App& app);

    explicit PhysicsWorld(App& app);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- settings ----
    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& gravity);
    // Layer names; unnamed layers have the empty name. Layer 0 is "Default".
    void SetLayerName(int layer, std::string name) { layers_.SetName(layer, std::move(name)); }
    const std::string& LayerName(int layer) const { return layers_.Name(layer); }
    // The layer with this name, or -1.
    int NameToLayer(std::string_view name) const { return layers_.NameToLayer(name); }
    // Whether colliders on the two layers touch (and triggers between them report).
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const {
        return layers_.IgnoresCollision(layerA, layerB);
    }
    // The layers that a collider on `layer` touches, as a mask.
    uint32_t CollisionMask(int layer) const { return layers_.CollisionMask(layer); }
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }

    // Copies every transform change into the world now (the physics step does this itself).
    void SyncTransforms();

    // ---- queries (see engine::Physics) ----
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                 int layerMask, QueryTriggerInteraction triggers);
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    QueryTriggerInteraction triggers, std::vector<RaycastHit>& hits);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                    float maxDistance, int layerMask, QueryTriggerInteraction triggers);
    // With `out` null, answers whether anything overlaps; otherwise appends each collider once.
    bool OverlapSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers,
                       std::vector<Collider*>* out);
    bool OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                        QueryTriggerInteraction triggers, std::vector<Collider*>* out);

    // ---- AppSystem ----
    void FixedStep(float dt) override;

    // ---- for the physics components ----
    // Each physics component registers once (on first use) and keeps the id of the record the world
    // keeps for it; it unregisters in its destructor, which tears down its Bullet objects at once.
    // Components report changes by queuing their records, which the world applies lazily (Flush) so
    // that a burst of changes (an object switched off with its colliders) costs one rebuild.
    ColliderId Register(Collider& collider, bool controller);
    BodyId Register(Rigidbody& body);
    JointId Register(CharacterJoint& joint);
    void Unregister(ColliderId id);
    void Unregister(BodyId id);
    void Unregister(JointId id);
    ColliderRecord* Find(ColliderId id) const { return colliders_.Find(id); }
    BodyRecord* Find(BodyId id) const { return bodyRecords_.Find(id); }
    JointRecord* Find(JointId id) const { return joints_.Find(id); }
    void Queue(ColliderRecord& collider);
    void Queue(BodyRecord& body);
    void JointsChanged() { jointsChanged_ = true; }
    // Takes the collider out of Bullet and frees its shape now, keeping its registration for the
    // next flush.
    void DropShape(ColliderRecord& collider);
    // Applies queued changes.
    void Flush();
    // Moves a standalone collider's object to its shape's pose now.
    void PlaceStandalone(ColliderRecord& collider);
    // The Bullet world, for the sweeps of character controllers.
    btDiscreteDynamicsWorld& BulletWorld() { return *world_; }

private:
    void PrepareQuery();
    bool HitsTriggers(QueryTriggerInteraction triggers) const;

    void Evaluate(ColliderRecord& collider);
    void TearDown(ColliderRecord& collider);
    void CreateStandalone(ColliderRecord& collider, BodyRecord* owner, bool controller);
    void BuildShape(ColliderRecord& collider, bool forDynamicBody);
    void BuildBody(BodyRecord& body);
    void DestroyBody(BodyRecord& body);
    void ReleaseColliders(BodyRecord& body);
    void UpdateJoints();
    void BuildJoint(JointRecord& joint, BodyRecord& own, BodyRecord* connected);
    void RemoveJoint(JointRecord& joint);
    void AddObject(btCollisionObject& object, int layer);
    void ReAdd(btCollisionObject& object, int layer);
    void ReAddAll();

    void SyncIn();
    void SyncStandalone(ColliderRecord& collider);
    void SyncControllers();
    void SyncOut();

    App& app_;
    Vector3 gravity_{0, -9.81f, 0};
    PhysicsLayers layers_;
    bool queriesHitTriggers_ = true;
    bool matrixChanged_ = false;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<ContactTracker> contacts_;
    std::unique_ptr<PhysicsQueries> queries_;

    // The records of the App's physics components.
    SlotTable<ColliderRecord> colliders_;
    SlotTable<BodyRecord> bodyRecords_;
    SlotTable<JointRecord> joints_;
    // Views of the records for the world's passes.
    std::vector<ColliderRecord*> colliderQueue_;
    std::vector<BodyRecord*> bodyQueue_;
    bool jointsChanged_ = false;
    std::vector<ColliderRecord*> standalone_;   // colliders with their own Bullet object
    std::vector<ColliderRecord*> controllers_;  // the character controllers among them
    std::vector<BodyRecord*> bodies_;           // simulated bodies, parents before children
    uint32_t nextContactId_ = 0;
    uint32_t nextBuildSerial_ = 0;
};

}  // namespace engine
