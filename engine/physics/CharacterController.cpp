/*
 * Moves an upright capsule through the Bullet world by sweeping it instead of simulating it. Move
 * first pushes the capsule out of overlaps, then runs SlideMove up, across and down, and finally
 * writes the result to the transform and the collision object. Sweeps and overlap tests use a
 * capsule grown by the skin width, which is kept in the collider record and rebuilt by Move after
 * DropSweepShape has removed it, so Sweep and Depenetrate depend on that step. Contacts gather in
 * hits_ along the way and reach the behaviours once the new state is stored.
 */
#include "engine/physics/CharacterController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Distance kept short of every hit, so that the next sweep does not start inside the surface.
constexpr float kBackoff = 0.001f;
// Penetrations shallower than this are left alone (resting contacts sit at about zero).
constexpr float kPenetrationTolerance = 0.001f;
// Motion still left after the last slide is dropped, which bounds the work in a tight corner.
constexpr int kMaxSlides = 4;
constexpr int kMaxDepenetrationPasses = 4;

// What the capsule collides with: solids on layers its own layer touches, never itself.
bool Blocks(const btBroadphaseProxy* proxy, const btCollisionObject* self, uint32_t mask) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == self || !(uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
    // Objects without a tag, or flagged in Bullet as having no contact response, are passed
    // through.
    return TagOf(object) && object->hasContactResponse();
}

// Keeps the nearest blocking hit of a sweep. `object` stays null when nothing blocked the path,
// which is how Sweep recognises a free move.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const btCollisionObject* self, uint32_t mask, const btVector3& direction)
        : self(self), mask(mask), direction(direction) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Blocks(proxy, self, mask); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                               : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                     result.m_hitNormalLocal;
        // Surfaces we slide along or move away from do not stop us.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        object = result.m_hitCollisionObject;
        // For a compound shape Bullet reports part -1 and puts the child's index in the triangle
        // field; for other shapes the child stays -1.
        child = result.m_localShapeInfo && result.m_localShapeInfo->m_shapePart == -1
                    ? result.m_localShapeInfo->m_triangleIndex
                    : -1;
        normal = n;
        point = result.m_hitPointLocal;
        return m_closestHitFraction;
    }
    const btCollisionObject* self;
    uint32_t mask;
    btVector3 direction;
    const btCollisionObject* object = nullptr;
    int child = -1;
    btVector3 normal;
    btVector3 point;
};

// Finds the deepest overlap between the probe and the solids around it. Distances are negative
// when penetrating, and `deepest` starts at 0, so contacts that are still apart are ignored.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const btCollisionObject* self, const btCollisionObject* probe, uint32_t mask)
        : self(self), probe(probe), mask(mask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Blocks(proxy, self, mask); }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float distance = point.getDistance();
        if (distance < deepest) {
            deepest = distance;
            // Bullet's normal points from the second object towards the first.
            push = wrap0->getCollisionObject() == probe ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        }
        return 0;
    }
    const btCollisionObject* self;
    const btCollisionObject* probe;
    uint32_t mask;
    float deepest = 0;
    btVector3 push{0, 0, 0};
};

// A closest-hit ray with the same filter as the sweeps, so it sees only surfaces that could have
// stopped the capsule.
struct GroundRayCallback : btCollisionWorld::ClosestRayResultCallback {
    GroundRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self,
                      uint32_t mask)
        : ClosestRayResultCallback(from, to), self(self), mask(mask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Blocks(proxy, self, mask); }
    const btCollisionObject* self;
    uint32_t mask;
};

}  // namespace

// The outcome of one Sweep, filled only when that returns true. `fraction` is the share of the
// path covered before contact, and `collider` may be null, in which case RecordHit skips the
// contact.
struct CharacterController::SweepHit {
    float fraction = 1;
    Vector3 point;
    Vector3 normal;
    Collider* collider = nullptr;
};

CharacterController::CharacterController() : Collider(true) {}

CharacterController::~CharacterController() {
    // Runs while this class's own members still exist; they are already gone when the base
    // destructor starts.
    ReleasePhysics();
}

const btCollisionObject* CharacterController::OwnObject() const {
    const ColliderRecord* record = FindRecord();
    return record ? record->object.get() : nullptr;
}

void CharacterController::SetHeight(float height) {
    height_ = height;
    DropSweepShape();
    MarkShapeChanged();
}

void CharacterController::SetRadius(float radius) {
    radius_ = radius;
    DropSweepShape();
    MarkShapeChanged();
}

void CharacterController::SetCenter(const Vector3& center) {
    center_ = center;
    // The centre is not part of the shape, so the existing object only needs a new place, not a
    // rebuild.
    if (ColliderRecord* record = FindRecord(); record && record->object) world_->PlaceStandalone(*record);
}

void CharacterController::SetSkinWidth(float metres) {
    skinWidth_ = std::max(metres, 0.0f);
    // The skin affects only the sweep capsule, so the collider's own shape is left as it is.
    DropSweepShape();
}

void CharacterController::DropSweepShape() {
    if (ColliderRecord* record = FindRecord()) record->sweepShape.reset();
}

// The skin is added to the radius alone, which grows the capsule equally on every side. The
// defaults give radius 0.58 and 1 m between the cap centres, 2.16 m in all, against 2 m for the
// collider's own shape.
void CharacterController::BuildSweepShape(ColliderRecord& record) const {
    const float radius = std::max(radius_, 1e-3f);
    const float between = std::max(height_ - 2 * radius, 0.0f);
    record.sweepShape = std::make_unique<btCapsuleShape>(radius + skinWidth_, between);
    if (!record.sweepObject) record.sweepObject = std::make_unique<btCollisionObject>();
    // The probe object is kept across rebuilds, so it has to be pointed at the new shape each
    // time.
    record.sweepObject->setCollisionShape(record.sweepShape.get());
}

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(const Vector3&, bool) {
    const float radius = std::max(radius_, 1e-3f);
    return std::make_unique<btCapsuleShape>(radius, std::max(height_ - 2 * radius, 0.0f));
}

float CharacterController::ShapeVolume(const Vector3&) const {
    const float r = std::max(radius_, 1e-3f);
    return Mathf::PI * r * r * std::max(height_ - 2 * r, 0.0f) + 4.0f / 3.0f * Mathf::PI * r * r * r;
}

// Move computes the capsule centre in the same way, position plus unrotated centre; the two must
// stay in step, or the collision object would sit elsewhere than the moves assume.
void CharacterController::ShapePose(Vector3& position, Quaternion& rotation) const {
    position = transform().position() + center_;
    rotation = Quaternion::identity();
}

bool CharacterController::IsWalkable(const Vector3& normal) const {
    // A slope's normal has y equal to the cosine of its angle, so a limit of 45 degrees accepts y
    // from about 0.707 upwards. The small margin keeps a slope exactly at the limit walkable
    // despite rounding.
    return normal.y >= std::cos(slopeLimit_ * Mathf::Deg2Rad) - 1e-4f;
}

// Needs a sweep shape in the record and two distinct points, since the direction between them is
// normalized. SlideMove ensures the latter by stopping at tiny motions.
bool CharacterController::Sweep(const Vector3& from, const Vector3& to, SweepHit& hit) const {
    const uint32_t mask = world_->CollisionMask(gameObject().layer());
    SweepCallback callback(OwnObject(), mask, ToBt(to - from).normalized());
    const btTransform start(btQuaternion::getIdentity(), ToBt(from));
    const btTransform end(btQuaternion::getIdentity(), ToBt(to));
    world_->BulletWorld().convexSweepTest(FindRecord()->sweepShape.get(), start, end, callback);
    if (!callback.object) return false;
    hit.fraction = callback.m_closestHitFraction;
    hit.normal = FromBt(callback.normal).normalized();
    hit.point = FromBt(callback.point);
    hit.collider = ColliderOf(callback.object, callback.child);
    return true;
}

Vector3 CharacterController::SurfaceNormal(const SweepHit& hit) const {
    if (IsWalkable(hit.normal)) return hit.normal;
    // On an edge the contact normal blends the faces that meet there; the face under the contact
    // tells whether it is a step onto flat ground or a steep slope.
    const btVector3 from = ToBt(hit.point + hit.normal * 0.05f);
    const btVector3 to = from - btVector3(0, stepOffset_ + 0.2f, 0);
    GroundRayCallback callback(from, to, OwnObject(), world_->CollisionMask(gameObject().layer()));
    world_->BulletWorld().rayTest(from, to, callback);
    return callback.hasHit() ? FromBt(callback.m_hitNormalWorld).normalized() : hit.normal;
}

// Each pass resolves only the deepest contact and then tests again, because leaving one surface
// may press the capsule into another. Overlap that remains after the last pass is kept.
Vector3 CharacterController::Depenetrate(Vector3 centre) const {
    const uint32_t mask = world_->CollisionMask(gameObject().layer());
    btCollisionObject& probe = *FindRecord()->sweepObject;
    for (int pass = 0; pass < kMaxDepenetrationPasses; ++pass) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
        PenetrationCallback callback(OwnObject(), &probe, mask);
        world_->BulletWorld().contactTest(&probe, callback);
        if (callback.deepest >= -kPenetrationTolerance) break;
        // `deepest` is negative here, so subtracting it adds the depth: an overlap of 0.05 moves
        // the capsule 0.051, just clear of the surface.
        centre += FromBt(callback.push).normalized() * (kBackoff - callback.deepest);
    }
    return centre;
}

void CharacterController::RecordHit(const SweepHit& hit) {
    if (!hit.collider) return;
    // A collider is reported once per move, with the point and normal of its first contact, even
    // if several passes or slides meet it.
    for (const ControllerColliderHit& known : hits_)
        if (known.collider.Get() == hit.collider) return;
    ControllerColliderHit& out = hits_.emplace_back();
    out.controller = Ref<CharacterController>(this);
    out.collider = Ref<Collider>(hit.collider);
    out.gameObject = Ref<GameObject>(&hit.collider->gameObject());
    out.point = hit.point;
    out.normal = hit.normal;
    out.moveDirection = moveMotion_.normalized();
    out.moveLength = moveMotion_.magnitude();
}

// Advances to the nearest hit, removes the part of the remaining motion that goes into the
// surface, and repeats. `footLimit` matters only to the Side pass; `landing`, if given, receives
// the last surface hit by the Down pass.
Vector3 CharacterController::SlideMove(Vector3 centre, Vector3 motion, Pass pass, float footLimit,
                                       CollisionFlags& flags, SweepHit* landing) {
    const Vector3 original = motion;
    for (int slide = 0; slide < kMaxSlides; ++slide) {
        const float length = motion.magnitude();
        if (length < 1e-6f) break;
        SweepHit hit;
        if (!Sweep(centre, centre + motion, hit)) {
            centre += motion;
            break;
        }
        const Vector3 direction = motion / length;
        // With a motion of 1 m and a hit at fraction 0.5 the capsule advances 0.499 and 0.501 is
        // left for sliding. The clamp stops a hit closer than the backoff from moving it
        // backwards.
        const float advance = std::max(0.0f, hit.fraction * length - kBackoff);
        centre += direction * advance;
        Vector3 normal = hit.normal;
        switch (pass) {
            case Pass::Up:
                flags |= CollisionFlags::Above;
                RecordHit(hit);
                return centre;
            case Pass::Side:
                flags |= CollisionFlags::Sides;
                RecordHit(hit);
                // Too steep, or an edge above step height: a wall, which the capsule cannot climb.
                if (!IsWalkable(normal) || hit.point.y > footLimit) {
                    // Flattening the normal keeps the remaining motion horizontal. A walkable hit
                    // keeps its full normal instead, so the projected motion gains height and the
                    // capsule climbs the slope.
                    normal.y = 0;
                    normal = normal.normalized();
                    // A purely vertical normal leaves no horizontal direction to slide along.
                    if (normal == Vector3::zero()) return centre;
                }
                break;
            case Pass::Down:
                // Set for steep surfaces as well, so isGrounded tells of contact below, not of a
                // walkable slope.
                flags |= CollisionFlags::Below;
                RecordHit(hit);
                if (landing) *landing = hit;
                // Ground stops the fall; a steep surface lets the capsule slide down along it.
                if (IsWalkable(SurfaceNormal(hit))) return centre;
                break;
        }
        motion = direction * (length - advance);
        motion -= normal * Vector3::Dot(motion, normal);
        // Stops once sliding would turn the capsule back against the requested motion, which would
        // make it jitter in corners.
        if (Vector3::Dot(motion, original) <= 0) break;
    }
    return centre;
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
    // These early returns leave the flags and velocity of the previous Move in place.
    if (!world_ || !isActiveAndEnabled()) return CollisionFlags::None;
    world_->Flush();
    ColliderRecord* record = FindRecord();
    if (!record || record->mode != ColliderRecord::Mode::Controller || !record->object)
        return CollisionFlags::None;
    btCollisionObject& object = *record->object;
    if (!record->sweepShape) BuildSweepShape(*record);
    Transform& t = transform();
    // This is the object's position, which is the capsule's foot only if the centre offset raises
    // the capsule by half its height.
    const Vector3 startFoot = t.position();
    moveMotion_ = motion;
    hits_.clear();

    // Anything may have been moved into the capsule (or the capsule into it) since the last move.
    const Vector3 start = Depenetrate(startFoot + center_);
    const float rise = motion.y;
    const Vector3 side(motion.x, 0, motion.z);
    const bool hasSide = side.sqrMagnitude() > 1e-12f;
    const float halfHeight = std::max(height_ * 0.5f, radius_);
    // The highest contact that still counts as a step. A default capsule resting on a floor at 0
    // has its centre at 1.08, which gives 1.08 - 1 - 0.08 + 0.3 = 0.3.
    const float footLimit = start.y - halfHeight - skinWidth_ + stepOffset_;

    // Up (the motion's own rise, or the step lift), then across, then down by the lift and the fall.
    auto attempt = [&](bool step, CollisionFlags& flags, bool& rejected) {
        Vector3 centre = start;
        rejected = false;
        CollisionFlags ignored = CollisionFlags::None;
        if (rise > 0) centre = SlideMove(centre, Vector3(0, rise, 0), Pass::Up, footLimit, flags, nullptr);
        float lift = 0;
        if (step) {
            const Vector3 lifted =
                SlideMove(centre, Vector3(0, stepOffset_, 0), Pass::Up, footLimit, ignored, nullptr);
            // A low ceiling can cut the lift short, so the height actually gained is measured and
            // later taken back.
            lift = lifted.y - centre.y;
            centre = lifted;
        }
        if (hasSide) centre = SlideMove(centre, side, Pass::Side, footLimit, flags, nullptr);
        // A motion of (0.1, -0.02, 0) with a full lift of 0.3 drops 0.32: the lift is undone, then
        // the fall applied.
        const float drop = lift + std::max(0.0f, -rise);
        if (drop > 0) {
            SweepHit landing;
            const CollisionFlags before = flags;
            centre = SlideMove(centre, Vector3(0, -drop, 0), Pass::Down, footLimit, flags, &landing);
            const bool landed =
                HasAny(flags, CollisionFlags::Below) && !HasAny(before, CollisionFlags::Below);
            // The lift must not carry the capsule onto anything higher than a step, nor up a slope it
            // could not walk.
            if (step && landed && centre.y > start.y + 1e-4f &&
                (landing.point.y > footLimit + 1e-3f || !IsWalkable(SurfaceNormal(landing))))
                rejected = true;
        }
        return centre;
    };
    CollisionFlags flags = CollisionFlags::None;
    bool rejected = false;
    // Stepping needs sideways motion and no rise, so a jump is never turned into a step.
    const bool canStep = stepOffset_ > 0 && rise <= 0 && hasSide;
    Vector3 end = attempt(canStep, flags, rejected);
    // The stepped attempt may have recorded contacts the capsule never really makes, so its hits
    // and flags are discarded before the plain attempt runs from the same start.
    if (rejected) {
        hits_.clear();
        flags = CollisionFlags::None;
        end = attempt(false, flags, rejected);
    }

    const Vector3 endFoot = end - center_;
    if (endFoot != startFoot) t.SetPosition(endFoot);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(end)));
    // Refreshes the object's bounds in the broadphase at once, so queries made before the next
    // simulation step find the capsule in its new place.
    world_->BulletWorld().updateSingleAabb(&object);
    // Read after SetPosition, so the recorded version belongs to the pose just given to the
    // collision object.
    record->syncedVersion = t.version();
    const float dt = app().time().deltaTime;
    // Measured from the position before Depenetrate, so a push out of an overlap counts too: 0.1 m
    // in 0.02 s gives 5 m/s. A zero delta time gives zero instead of a division by zero.
    velocity_ = dt > 0 ? (endFoot - startFoot) / dt : Vector3::zero();
    collisionFlags_ = flags;
    // Comes last, so handlers see this move's flags and velocity. The local `flags` is returned
    // even if a handler moves the controller again.
    DeliverHits();
    return flags;
}

void CharacterController::DeliverHits() {
    if (hits_.empty()) return;
    // Handlers may move the controller again: deliver from a copy of this move's hits.
    std::vector<ControllerColliderHit> hits;
    hits.swap(hits_);
    GameObject& go = gameObject();
    for (const ControllerColliderHit& hit : hits)
        for (size_t k = 0; k < go.components().size(); ++k) {
            auto* behaviour = dynamic_cast<Behaviour*>(go.components()[k].get());
            if (behaviour && behaviour->awoken() && !behaviour->IsDestroyPending())
                behaviour->OnControllerColliderHit(hit);
        }
    hits.clear();
    // Hands the emptied buffer back so its memory is reused, unless a handler has left new hits in
    // the member.
    if (hits_.empty()) hits_.swap(hits);
}

}  // namespace engine
