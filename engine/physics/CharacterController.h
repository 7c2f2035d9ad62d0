#pragma once

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

class btCollisionObject;

namespace engine {

// An upright capsule moved by Move with collide-and-slide instead of by forces. It climbs steps up
// to `stepOffset` high and slopes up to `slopeLimit` degrees, slides along walls, and keeps
// `skinWidth` metres between itself and what it touches. It is a collider too: queries hit it,
// triggers see it and dynamic bodies bounce off it, but it is never pushed by them.
//
// The capsule is `height` metres long including its caps, `radius` wide, and centred at the object's
// position plus `center` (world axes; rotation and scale of the object do not apply).
// Setting the object's position moves the capsule at once. Switched off, it touches nothing and Move
// does nothing. Every collider touched during Move is reported to OnControllerColliderHit of the
// behaviours on its object, after the move.
class CharacterController final : public Collider {
public:
    CharacterController();
    ~CharacterController() override;

    float height() const { return height_; }
    void SetHeight(float height);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& center);
    // Steepest walkable slope, degrees from horizontal.
    float slopeLimit() const { return slopeLimit_; }
    void SetSlopeLimit(float degrees) { slopeLimit_ = degrees; }
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float metres) { stepOffset_ = metres; }
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float metres);

    // Moves by `motion` (metres, world space) as far as obstacles allow, sliding along them. Returns
    // which sides touched something; isGrounded and velocity describe this move afterwards.
    CollisionFlags Move(const Vector3& motion);

    // The capsule touched ground below during the latest Move.
    bool isGrounded() const { return HasAny(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // The displacement achieved by the latest Move divided by that frame's delta time (m/s).
    Vector3 velocity() const { return velocity_; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, bool forDynamicBody) override;
    Vector3 ShapeCenter() const override { return center_; }
    float ShapeVolume(const Vector3& scale) const override;
    void ShapePose(Vector3& position, Quaternion& rotation) const override;
    Vector3 ShapeScale() const override { return {1, 1, 1}; }

private:
    struct SweepHit;
    enum class Pass { Up, Side, Down };

    // The capsule's own collision object in the world, which its sweeps ignore; null when off.
    const btCollisionObject* OwnObject() const;
    bool Sweep(const Vector3& from, const Vector3& to, SweepHit& hit) const;
    // Moves the capsule centre by `motion`; Side and Down passes slide along what they hit.
    Vector3 SlideMove(Vector3 centre, Vector3 motion, Pass pass, float footLimit, CollisionFlags& flags,
                      SweepHit* landing);
    Vector3 Depenetrate(Vector3 centre) const;
    bool IsWalkable(const Vector3& normal) const;
    Vector3 SurfaceNormal(const SweepHit& hit) const;
    void RecordHit(const SweepHit& hit);
    // Drops the sweep capsule after a change of size; BuildSweepShape makes it again when needed.
    void DropSweepShape();
    void BuildSweepShape(ColliderRecord& record) const;
    void DeliverHits();

    float height_ = 2.0f;
    float radius_ = 0.5f;
    Vector3 center_;
    float slopeLimit_ = 45;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.08f;

    CollisionFlags collisionFlags_ = CollisionFlags::None;
    Vector3 velocity_;
    Vector3 moveMotion_;  // the motion of the Move in progress, for hit reports
    std::vector<ControllerColliderHit> hits_;
};

}  // namespace engine
