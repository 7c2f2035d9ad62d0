/*
 * Turns a box's size and the scale it is given into a Bullet shape and a volume; the setters store
 * the new value and then mark the shape as changed.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include "engine/physics/BulletUtil.h"

namespace engine {

void BoxCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkShapeChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
    size_ = size;
    MarkShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale, bool) {
    const Vector3 half = Vector3::Scale(size_, scale) * 0.5f;
    // btBoxShape takes half-extents. The lower bound keeps a flat box, such as one of size (1, 0,
    // 1), from having zero thickness.
    return std::make_unique<btBoxShape>(ToBt(Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f))));
}

float BoxCollider::ShapeVolume(const Vector3& scale) const {
    const Vector3 s = Vector3::Scale(size_, scale);
    return s.x * s.y * s.z;
}

}  // namespace engine
