/*
 * Finds which collider pairs touch after a physics step and tells the behaviours on both sides
 * what began, continued or ended. Collect() must run first: it turns Bullet's manifolds into
 * current_, sorted by key with one entry per pair. Deliver() then walks that list against
 * previous_ and swaps the two. Solid pairs hold indices into the collisions_ pool, which the next
 * Collect() reuses, so those indices mean nothing for a pair from an earlier step.
 */
#include "engine/physics/ContactTracker.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Solids closer than this (metres) count as touching: resting contacts hover around zero. A point
// that the solver pushed on counts too (an impact is resolved in the step it is found).
constexpr float kTouchDistance = 0.005f;

// A 0.003 m gap counts as touching for two solids but not for a trigger, which needs a distance of
// zero or less. A solid point 0.02 m apart still counts if the solver applied an impulse there.
bool Touches(const btManifoldPoint& point, bool trigger) {
    if (trigger) return point.getDistance() <= 0;
    return point.getDistance() <= kTouchDistance || point.getAppliedImpulse() > 0;
}

}  // namespace

// A controller reports its own velocity, and a collider attached to a body reports the body's
// stepStartVelocity. Anything else counts as standing still.
Vector3 ContactTracker::VelocityOf(const ColliderRecord& collider) {
    if (collider.controller) return static_cast<const CharacterController&>(collider.collider).velocity();
    if (collider.mode == ColliderRecord::Mode::Attached && collider.body)
        return collider.body->stepStartVelocity;
    return {};
}

void ContactTracker::FillSides(Collision& seen, const ColliderRecord& other) {
    seen.collider = Ref<Collider>(&other.collider);
    seen.gameObject = Ref<GameObject>(&other.collider.gameObject());
    seen.rigidbody = Ref<Rigidbody>(other.body ? &other.body->body : nullptr);
}

// Hands out an index and not a reference, because growing the pool can move its elements. Clearing
// the contacts keeps their capacity, so a reused slot need not allocate; each field that Collect()
// accumulates into must be reset here.
uint32_t ContactTracker::AcquireCollision() {
    if (collisionsUsed_ == collisions_.size()) collisions_.emplace_back();
    Collision& c = collisions_[collisionsUsed_];
    c.contacts.clear();
    c.impulse = {};
    c.relativeVelocity = {};
    return collisionsUsed_++;
}

void ContactTracker::Collect(btCollisionDispatcher& dispatcher) {
    current_.clear();
    collisionsUsed_ = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int count = manifold->getNumContacts();
        if (count == 0) continue;
        const PhysicsObjectTag* tag0 = TagOf(manifold->getBody0());
        const PhysicsObjectTag* tag1 = TagOf(manifold->getBody1());
        if (!tag0 || !tag1) continue;
        const bool trigger = tag0->trigger || tag1->trigger;
        int first = -1;
        for (int i = 0; i < count && first < 0; ++i)
            if (Touches(manifold->getContactPoint(i), trigger)) first = i;
        if (first < 0) continue;
        const btManifoldPoint& point = manifold->getContactPoint(first);
        // The first touching point names the two colliders, since a body's shape may hold several;
        // the manifold's other touching points are credited to the same pair.
        ColliderRecord* c0 = ColliderRecordOf(*tag0, point.m_index0);
        ColliderRecord* c1 = ColliderRecordOf(*tag1, point.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;

        Pair pair;
        // Ordering by contactId gives a pair the same key whichever way round Bullet lists the
        // bodies. With ids 7 and 3, a is collider 3 and the key is (3 << 32) | 7; seenByA must
        // then take body 1's view, hence the swap further down.
        const bool swapped = c0->contactId > c1->contactId;
        ColliderRecord* a = swapped ? c1 : c0;
        ColliderRecord* b = swapped ? c0 : c1;
        pair.key = (uint64_t(a->contactId) << 32) | b->contactId;
        pair.a = Ref<Collider>(&a->collider);
        pair.b = Ref<Collider>(&b->collider);
        pair.trigger = trigger;
        if (!trigger) {
            // Bullet's normal points from body 1 towards body 0.
            const uint32_t seen0 = AcquireCollision();
            const uint32_t seen1 = AcquireCollision();
            // Both slots are acquired before either reference is taken, as the second call could
            // reallocate the pool and leave the first reference dangling.
            Collision& by0 = collisions_[seen0];
            Collision& by1 = collisions_[seen1];
            FillSides(by0, *c1);
            FillSides(by1, *c0);
            for (int i = 0; i < count; ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                if (!Touches(p, false)) continue;
                const Vector3 at = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                const Vector3 normal = FromBt(p.m_normalWorldOnB);
                by0.contacts.push_back({at, normal, p.getDistance()});
                by1.contacts.push_back({at, -normal, p.getDistance()});
                // Sums the push on body 0 along the normal that points towards it. With normal (0,
                // 1, 0) and impulses 2 and 3, by0 gets (0, 5, 0) and by1 the opposite, (0, -5, 0).
                by0.impulse += normal * p.getAppliedImpulse();
            }
            by1.impulse = -by0.impulse;
            const Vector3 v0 = VelocityOf(*c0), v1 = VelocityOf(*c1);
            // Each side sees the other's velocity minus its own: if body 0 falls at (0, -3, 0)
            // onto a resting body 1, by0 reads (0, 3, 0).
            by0.relativeVelocity = v1 - v0;
            by1.relativeVelocity = v0 - v1;
            pair.seenByA = swapped ? seen1 : seen0;
            pair.seenByB = swapped ? seen0 : seen1;
        }
        current_.push_back(std::move(pair));
    }
    std::sort(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    MergeDuplicates();
}

// Compacts current_ in place and relies on the sort having put equal keys side by side. Contacts
// and impulses are joined per side, a with a and b with b; relativeVelocity is left as it is,
// since both entries describe the same two colliders.
void ContactTracker::MergeDuplicates() {
    // One collider pair may own several manifolds (a mesh and a compound child, for instance).
    size_t out = 0;
    for (size_t i = 0; i < current_.size(); ++i) {
        if (out > 0 && current_[out - 1].key == current_[i].key) {
            Pair& kept = current_[out - 1];
            const Pair& extra = current_[i];
            if (!kept.trigger && !extra.trigger) {
                for (uint32_t side : {0u, 1u}) {
                    Collision& into = collisions_[side ? kept.seenByB : kept.seenByA];
                    const Collision& from = collisions_[side ? extra.seenByB : extra.seenByA];
                    into.contacts.insert(into.contacts.end(), from.contacts.begin(), from.contacts.end());
                    into.impulse += from.impulse;
                }
            }
            continue;
        }
        if (out != i) current_[out] = std::move(current_[i]);
        ++out;
    }
    current_.resize(out);
}

void ContactTracker::Deliver() {
    size_t i = 0, j = 0;
    // Merges two sorted lists. With current keys 2, 5 and previous keys 2, 3, it sends Stay for 2,
    // Exit for 3 and Enter for 5. Unsorted or repeated keys would pair up wrongly.
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && current_[i].key < previous_[j].key)) {
            Send(Phase::Enter, current_[i++]);
        } else if (i == current_.size() || previous_[j].key < current_[i].key) {
            SendExit(previous_[j++]);
        } else {
            Send(Phase::Stay, current_[i++]);
            ++j;
        }
    }
    // This step's pairs become the baseline for the next one; the old list stays in current_ until
    // Collect() clears it, which keeps its storage in use.
    previous_.swap(current_);
}

void ContactTracker::Send(Phase phase, const Pair& pair) {
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    if (!a || !b) return;
    if (pair.trigger) {
        SendTrigger(phase, *a, *b);
        SendTrigger(phase, *b, *a);
    } else {
        SendCollision(phase, *a, collisions_[pair.seenByA]);
        SendCollision(phase, *b, collisions_[pair.seenByB]);
    }
}

// Looks both records up again, because handlers earlier in this delivery or code since the last
// step may have changed them. The views stored in the pair are not used, as their pool slots now
// belong to this step's contacts.
void ContactTracker::SendExit(const Pair& pair) {
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    ColliderRecord* ra = a ? world_.Find(a->physicsId()) : nullptr;
    ColliderRecord* rb = b ? world_.Find(b->physicsId()) : nullptr;
    // A collider switched off (or re-registered) since ends its contacts silently.
    if (!ra || !rb || ra->mode == ColliderRecord::Mode::None || rb->mode == ColliderRecord::Mode::None)
        return;
    if ((uint64_t(ra->contactId) << 32 | rb->contactId) != pair.key) return;
    if (pair.trigger) {
        SendTrigger(Phase::Exit, *a, *b);
        SendTrigger(Phase::Exit, *b, *a);
        return;
    }
    const Vector3 va = VelocityOf(*ra), vb = VelocityOf(*rb);
    exitCollision_.contacts.clear();
    exitCollision_.impulse = {};
    // One Collision serves both sides in turn, so it is refilled before the second send. An exit
    // carries no contact points and a zero impulse.
    FillSides(exitCollision_, *rb);
    exitCollision_.relativeVelocity = vb - va;
    SendCollision(Phase::Exit, *a, exitCollision_);
    FillSides(exitCollision_, *ra);
    exitCollision_.relativeVelocity = va - vb;
    SendCollision(Phase::Exit, *b, exitCollision_);
}

template <class F>
void ContactTracker::ForEachReceiver(Collider& self, F&& call) {
    // Disabled behaviours are called too; those not yet awoken or about to be destroyed are
    // skipped.
    auto visit = [&](GameObject& go) {
        if (!go.activeInHierarchy()) return;
        // Handlers may add components: index, and re-read the size.
        for (size_t k = 0; k < go.components().size(); ++k) {
            auto* behaviour = dynamic_cast<Behaviour*>(go.components()[k].get());
            if (behaviour && behaviour->awoken() && !behaviour->IsDestroyPending()) call(*behaviour);
        }
    };
    GameObject& own = self.gameObject();
    visit(own);
    // The body's object is visited as well, but only if it differs from the collider's own, so no
    // behaviour hears the same event twice. Objects between the two in the hierarchy are not
    // visited.
    const ColliderRecord* record = world_.Find(self.physicsId());
    Rigidbody* body = record && record->body ? &record->body->body : nullptr;
    if (body && &body->gameObject() != &own) visit(body->gameObject());
}

void ContactTracker::SendTrigger(Phase phase, Collider& self, Collider& other) {
    ForEachReceiver(self, [&](Behaviour& b) {
        switch (phase) {
            case Phase::Enter:
                b.OnTriggerEnter(other);
                break;
            case Phase::Stay:
                b.OnTriggerStay(other);
                break;
            case Phase::Exit:
                b.OnTriggerExit(other);
                break;
        }
    });
}

void ContactTracker::SendCollision(Phase phase, Collider& self, const Collision& collision) {
    ForEachReceiver(self, [&](Behaviour& b) {
        switch (phase) {
            case Phase::Enter:
                b.OnCollisionEnter(collision);
                break;
            case Phase::Stay:
                b.OnCollisionStay(collision);
                break;
            case Phase::Exit:
                b.OnCollisionExit(collision);
                break;
        }
    });
}

}  // namespace engine
