#include "engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "engine/math/Mathf.h"

namespace engine {

namespace {
float Largest(const Vector3& s) {
    return std::max({s.x, s.y, s.z});
}
}  // namespace

void SphereCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    MarkShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale, bool) {
    return std::make_unique<btSphereShape>(std::max(radius_ * Largest(scale), 1e-4f));
}

float SphereCollider::ShapeVolume(const Vector3& scale) const {
    const float r = radius_ * Largest(scale);
    return 4.0f / 3.0f * Mathf::PI * r * r * r;
}

}  // namespace engine
