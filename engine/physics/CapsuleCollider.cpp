/*
 * Builds a Bullet capsule along one of the three local axes and computes its volume. Both go
 * through ScaledDimensions, so the shape and the volume agree on the clamped radius and height.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "engine/math/Mathf.h"

namespace engine {

void CapsuleCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    MarkShapeChanged();
}

// Clamping keeps the value usable as an index into the scale vector and as a case in BuildShape: 5
// becomes 2, -1 becomes 0.
void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    MarkShapeChanged();
}

// With the default radius 0.5, height 2 and y axis, a scale of (2, 3, 1) gives radius 1 and height
// 6.
void CapsuleCollider::ScaledDimensions(const Vector3& scale, float& radius, float& height) const {
    // The radius follows the larger of the two axes across the capsule, the height its own axis.
    const float across = direction_ == 0   ? std::max(scale.y, scale.z)
                         : direction_ == 1 ? std::max(scale.x, scale.z)
                                           : std::max(scale.x, scale.y);
    radius = std::max(radius_ * across, 1e-4f);
    // The height never drops below two radii, so the length between the caps cannot be negative;
    // at the minimum the capsule is a sphere.
    height = std::max(height_ * scale[direction_], 2 * radius);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale, bool) {
    float radius, height;
    ScaledDimensions(scale, radius, height);
    // Bullet's capsules take the distance between the cap centres, not the whole length: height 6
    // with radius 1 leaves 4.
    const float between = height - 2 * radius;
    switch (direction_) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, between);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, between);
        default:
            return std::make_unique<btCapsuleShape>(radius, between);
    }
}

float CapsuleCollider::ShapeVolume(const Vector3& scale) const {
    float radius, height;
    ScaledDimensions(scale, radius, height);
    // A cylinder between the caps plus the two half spheres, which together make one full sphere.
    return Mathf::PI * radius * radius * (height - 2 * radius) +
           4.0f / 3.0f * Mathf::PI * radius * radius * radius;
}

}  // namespace engine
