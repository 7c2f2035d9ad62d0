#pragma once

#include <cstdint>
#include <vector>

#include "engine/Ref.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionDispatcher;

namespace engine {

class Behaviour;
class Collider;
class GameObject;
class PhysicsWorld;
struct ColliderRecord;

// Turns the contacts of each physics step into enter/stay/exit callbacks. After a step it reads
// Bullet's contact manifolds, keeps the collider pairs that touch (triggers: overlap; solids: within
// a small distance), compares them with the previous step's pairs and calls the behaviours on both
// sides. Pairs are keyed by the colliders' registration ids, so a collider switched off and on again
// starts afresh (enter at the next step, no exit for the old contact).
class ContactTracker {
public:
    explicit ContactTracker(PhysicsWorld& world) : world_(world) {}

    void Collect(btCollisionDispatcher& dispatcher);
    void Deliver();

private:
    struct Pair {
        uint64_t key = 0;  // (lower id << 32) | higher id
        Ref<Collider> a;   // the collider with the lower id
        Ref<Collider> b;
        bool trigger = false;
        // Solids: the contact as seen by a and by b (indices into collisions_).
        uint32_t seenByA = 0;
        uint32_t seenByB = 0;
    };
    enum class Phase { Enter, Stay, Exit };

    static Vector3 VelocityOf(const ColliderRecord& collider);
    static void FillSides(Collision& seen, const ColliderRecord& other);
    uint32_t AcquireCollision();
    void MergeDuplicates();
    void Send(Phase phase, const Pair& pair);
    void SendExit(const Pair& pair);
    void SendTrigger(Phase phase, Collider& self, Collider& other);
    void SendCollision(Phase phase, Collider& self, const Collision& collision);
    template <class F>
    void ForEachReceiver(Collider& self, F&& call);

    PhysicsWorld& world_;
    std::vector<Pair> previous_;
    std::vector<Pair> current_;
    // Reused between steps so that steady contacts do not allocate.
    std::vector<Collision> collisions_;
    uint32_t collisionsUsed_ = 0;
    Collision exitCollision_;
};

}  // namespace engine
