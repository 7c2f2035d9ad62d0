#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule centred at `center` whose axis is the local x (0), y (1) or z (2) axis. `height` is the
// whole length including both caps (never less than twice the radius), in metres.
class CapsuleCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& center);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    int direction() const { return direction_; }
    void SetDirection(int axis);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, bool forDynamicBody) override;
    Vector3 ShapeCenter() const override { return center_; }
    float ShapeVolume(const Vector3& scale) const override;

private:
    void ScaledDimensions(const Vector3& scale, float& radius, float& height) const;

    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
