/*
 * Static front for the current App's PhysicsWorld: each call looks that world up and forwards its
 * arguments. No state is kept here, so settings such as gravity and ignored layers belong to the
 * App that is current when they are set. The query variants differ mainly in how results come
 * back: a plain yes or no, a hit record, a new vector or a buffer owned by the caller.
 */
#include "engine/physics/Physics.h"

#include "engine/App.h"

namespace engine {

namespace {
// Resolved on every call and not cached, so a change of current App takes effect at once.
PhysicsWorld& World() {
    return PhysicsWorld::Of(App::Current());
}
}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // The null stands for the hit record: this overload wants only the yes or no.
    return World().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    return World().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    // Starts from a new vector on each call; an empty one means the ray met nothing.
    std::vector<RaycastHit> hits;
    World().RaycastAll(origin, direction, maxDistance, layerMask, triggers, hits);
    return hits;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return World().SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, triggers);
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    // With no result list passed, only the returned bool carries the answer; CheckCapsule does the
    // same.
    return World().OverlapSphere(position, radius, layerMask, triggers, nullptr);
}

bool Physics::CheckCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                           QueryTriggerInteraction triggers) {
    return World().OverlapCapsule(point0, point1, radius, layerMask, triggers, nullptr);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> results;
    // The bool is ignored here, since an empty vector already says that nothing overlapped.
    World().OverlapSphere(position, radius, layerMask, triggers, &results);
    return results;
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                               int layerMask, QueryTriggerInteraction triggers) {
    std::vector<Collider*> results;
    World().OverlapCapsule(point0, point1, radius, layerMask, triggers, &results);
    return results;
}

int Physics::OverlapSphere(const Vector3& position, float radius, std::vector<Collider*>& results,
                           int layerMask, QueryTriggerInteraction triggers) {
    // Clearing first makes the returned count cover this query alone, and it keeps the vector's
    // capacity, so a buffer that has grown large enough is not reallocated.
    results.clear();
    World().OverlapSphere(position, radius, layerMask, triggers, &results);
    return int(results.size());
}

int Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                            std::vector<Collider*>& results, int layerMask,
                            QueryTriggerInteraction triggers) {
    // Old entries are lost even when the query finds nothing; the count is then 0.
    results.clear();
    World().OverlapCapsule(point0, point1, radius, layerMask, triggers, &results);
    return int(results.size());
}

Vector3 Physics::gravity() {
    return World().gravity();
}

void Physics::SetGravity(const Vector3& gravity) {
    World().SetGravity(gravity);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    World().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    return World().GetIgnoreLayerCollision(layerA, layerB);
}

bool Physics::queriesHitTriggers() {
    return World().queriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool value) {
    World().SetQueriesHitTriggers(value);
}

void Physics::SyncTransforms() {
    World().SyncTransforms();
}

}  // namespace engine
