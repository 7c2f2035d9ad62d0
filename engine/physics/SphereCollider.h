#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere of `radius` metres centred at `center`; scaled by the largest axis of the world scale.
class SphereCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& center);
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale, bool forDynamicBody) override;
    Vector3 ShapeCenter() const override { return center_; }
    float ShapeVolume(const Vector3& scale) const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

}  // namespace engine
