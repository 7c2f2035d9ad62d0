/*
 * Turns ray, sweep and overlap queries into Bullet tests and maps what Bullet reports back to
 * colliders. Each query checks its input, builds a callback, hands it to the Bullet world and then
 * reads the result from the callback. The callbacks share one filter, which decides by layer and
 * trigger state before a shape is tested. Bullet reports hits as fractions of the cast, so
 * distances are the fraction times the bounded length.
 */
#include "engine/physics/PhysicsQueries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Hits closer to the start than this (metres) come from shapes the query starts inside or touching.
constexpr float kStartOverlap = 1e-4f;

// The proxy's group is the bit of the object's layer, so only that is compared with the query's
// mask; an object on layer 3 has group 8 and passes a mask of 12. The object's own collision mask
// plays no part, so a query can find layers that ignore each other. Objects without a tag are
// refused, as a hit on them could not be traced to a collider.
bool Accepts(const btBroadphaseProxy* proxy, uint32_t layerMask, bool hitTriggers) {
    if (!(uint32_t(proxy->m_collisionFilterGroup) & layerMask)) return false;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!TagOf(object)) return false;
    return hitTriggers || object->hasContactResponse();
}

// Bullet reports a child of a compound shape with part -1 and the child's index in the triangle
// field. For a mesh the same field is a real triangle number, which must not be taken for a child,
// hence the test on the part.
int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
    return info && info->m_shapePart == -1 ? info->m_triangleIndex : -1;
}

// Works in two ways: keeping only the nearest hit, or gathering the nearest hit of each collider.
// The value returned from addSingleResult tells Bullet how far along the ray later hits still
// matter.
struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(uint32_t mask, bool triggers, float length, bool all)
        : layerMask(mask), hitTriggers(triggers), length(length), collectAll(all) {
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces |
                   btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Returning the unchanged fraction drops this hit without shortening the ray, so surfaces
        // further on are still found. With a length of 10, fractions up to 0.00001 are dropped.
        if (result.m_hitFraction * length <= kStartOverlap) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        Hit hit{result.m_collisionObject, ChildIndexOf(result.m_localShapeInfo), result.m_hitFraction,
                normal};
        if (!collectAll) {
            // Shortening the ray to this hit makes Bullet pass over everything behind it, so the
            // last hit stored is the nearest.
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = result.m_collisionObject;
            closest = hit;
            return m_closestHitFraction;
        }
        // One hit per collider (the nearest): meshes report every triangle crossed.
        Collider* collider = ColliderOf(hit.object, hit.child);
        for (Hit& other : all)
            if (ColliderOf(other.object, other.child) == collider) {
                if (hit.fraction < other.fraction) other = hit;
                // The closest fraction is left at its initial 1 in this mode; lowering it would
                // lose colliders further along the ray.
                return m_closestHitFraction;
            }
        all.push_back(hit);
        m_collisionObject = result.m_collisionObject;
        return m_closestHitFraction;
    }

    struct Hit {
        const btCollisionObject* object = nullptr;
        int child = -1;
        float fraction = 1;
        btVector3 normal;
    };
    uint32_t layerMask;
    bool hitTriggers;
    float length;
    bool collectAll;
    Hit closest;
    std::vector<Hit> all;
};

// Keeps the nearest hit of a moving convex shape, shortening the sweep at each accepted hit as the
// ray callback does.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(uint32_t mask, bool triggers, float length)
        : layerMask(mask), hitTriggers(triggers), length(length) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (result.m_hitFraction * length <= kStartOverlap) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        object = result.m_hitCollisionObject;
        child = ChildIndexOf(result.m_localShapeInfo);
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Despite the field's name, Bullet gives this point in world space, so unlike the normal
        // it needs no transform.
        point = result.m_hitPointLocal;
        return m_closestHitFraction;
    }
    uint32_t layerMask;
    bool hitTriggers;
    float length;
    const btCollisionObject* object = nullptr;
    int child = -1;
    btVector3 normal;
    btVector3 point;
};

// Collects the colliders touching a probe object, or with a null `out` only records whether there
// is one.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject& probe, uint32_t mask, bool triggers, std::vector<Collider*>* out)
        : probe(probe), layerMask(mask), hitTriggers(triggers), out(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Answering only whether anything overlaps: stop testing once something did.
        if (found && !out) return false;
        return Accepts(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override {
        // Bullet can report points of shapes that are near but still apart; a positive distance is
        // such a gap. Touching at exactly 0 counts as overlap.
        if (point.getDistance() > 0) return 0;
        // Bullet may hand over the pair in either order, so the probe is found by address and the
        // child index is taken from the other side.
        const bool probeFirst = wrap0->getCollisionObject() == &probe;
        const btCollisionObject* other =
            probeFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
        Collider* collider = ColliderOf(other, probeFirst ? index1 : index0);
        if (!collider) return 0;
        found = true;
        // Several contact points can belong to one collider, so it is added once. The search
        // begins at `start`, which leaves entries the caller already had in the list out of the
        // comparison.
        if (out && std::find(out->begin() + start, out->end(), collider) == out->end())
            out->push_back(collider);
        return 0;
    }
    const btCollisionObject& probe;
    uint32_t layerMask;
    bool hitTriggers;
    std::vector<Collider*>* out;
    // Must be declared after `out`, because members are initialised in order of declaration and
    // this reads it.
    size_t start = out ? out->size() : 0;
    bool found = false;
};

// Normalises the direction and bounds the length; false when there is nothing to test.
bool PrepareCast(const Vector3& direction, float maxDistance, Vector3& unit, float& length) {
    unit = direction.normalized();
    // An infinite distance becomes kMaxDistance. A NaN passes through std::min as its first
    // argument and is refused on the next line, as are zero and negative lengths.
    length = std::min(maxDistance, PhysicsQueries::kMaxDistance);
    return unit != Vector3::zero() && length > 0 && !std::isnan(length);
}

void FillHit(RaycastHit& hit, const Vector3& point, const btVector3& normal, float distance,
             const btCollisionObject* object, int child) {
    hit.point = point;
    hit.normal = FromBt(normal).normalized();
    hit.distance = distance;
    hit.collider = Ref<Collider>(ColliderOf(object, child));
}

}  // namespace

// `hit` may be null when only the answer matters; it is written only when something was hit.
bool PhysicsQueries::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                             float maxDistance, uint32_t layerMask, bool hitTriggers) const {
    Vector3 unit;
    float length;
    if (!PrepareCast(direction, maxDistance, unit, length)) return false;
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
    RayCallback callback(layerMask, hitTriggers, length, false);
    world_.rayTest(from, to, callback);
    if (!callback.closest.object) return false;
    if (hit) {
        // The hit point is rebuilt from the ray itself: a fraction of 0.2 on a length of 50 gives
        // a distance of 10 along the unit direction.
        const float distance = callback.closest.fraction * length;
        FillHit(*hit, origin + unit * distance, callback.closest.normal, distance, callback.closest.object,
                callback.closest.child);
    }
    return true;
}

void PhysicsQueries::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                uint32_t layerMask, bool hitTriggers, std::vector<RaycastHit>& hits) const {
    // Cleared before the input is checked, so a refused cast leaves an empty list and not the
    // results of an earlier one.
    hits.clear();
    Vector3 unit;
    float length;
    if (!PrepareCast(direction, maxDistance, unit, length)) return;
    RayCallback callback(layerMask, hitTriggers, length, true);
    world_.rayTest(ToBt(origin), ToBt(origin + unit * length), callback);
    // Bullet reports objects in the order its broadphase visits them, so the hits must be sorted
    // to run from nearest to farthest.
    std::sort(callback.all.begin(), callback.all.end(),
              [](const RayCallback::Hit& x, const RayCallback::Hit& y) { return x.fraction < y.fraction; });
    for (const RayCallback::Hit& h : callback.all) {
        RaycastHit& out = hits.emplace_back();
        const float distance = h.fraction * length;
        FillHit(out, origin + unit * distance, h.normal, distance, h.object, h.child);
    }
}

bool PhysicsQueries::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                RaycastHit* hit, float maxDistance, uint32_t layerMask,
                                bool hitTriggers) const {
    Vector3 unit;
    float length;
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!PrepareCast(direction, maxDistance, unit, length) || !(radius > 0)) return false;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + unit * length));
    SweepCallback callback(layerMask, hitTriggers, length);
    world_.convexSweepTest(&sphere, from, to, callback);
    if (!callback.object) return false;
    if (hit) {
        // This is how far the sphere's centre travelled, while the point stored is where its
        // surface touched; the two differ by about the radius in a head-on hit.
        const float distance = callback.m_closestHitFraction * length;
        FillHit(*hit, FromBt(callback.point), callback.normal, distance, callback.object, callback.child);
    }
    return true;
}

// New colliders are appended to `out`, whose earlier contents stay; a null `out` asks only for yes
// or no.
bool PhysicsQueries::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                    uint32_t layerMask, bool hitTriggers, std::vector<Collider*>* out) const {
    if (!(radius > 0)) return false;
    const Vector3 axis = point1 - point0;
    const float length = axis.magnitude();
    btSphereShape sphere(radius);
    // Bullet's capsule stands along the y axis and its height is the distance between the end
    // centres, without the caps. For points (0,0,0) and (0,0,2) the height is 2, the centre
    // (0,0,1), and the rotation turns up onto z.
    btCapsuleShape capsule(radius, length);
    btCollisionObject probe;
    Quaternion rotation = Quaternion::identity();
    // Below this length the axis has no usable direction to divide out, so the sphere stands in
    // and needs no rotation.
    if (length > 1e-6f) {
        probe.setCollisionShape(&capsule);
        rotation = Quaternion::FromToRotation(Vector3::up(), axis / length);
    } else {
        probe.setCollisionShape(&sphere);
    }
    probe.setWorldTransform(ToBt((point0 + point1) * 0.5f, rotation));
    OverlapCallback callback(probe, layerMask, hitTriggers, out);
    world_.contactTest(&probe, callback);
    return callback.found;
}

}  // namespace engine
