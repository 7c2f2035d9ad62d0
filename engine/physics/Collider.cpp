#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    ReleasePhysics();
}

void Collider::ReleasePhysics() {
    if (world_) world_->Detach(*this);
    shape_.reset();
}

void Collider::DropShape() {
    if (world_) world_->DropShape(*this);
    shape_.reset();
    MarkShapeChanged();
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    MarkShapeChanged();
}

void Collider::MarkShapeChanged() {
    rebuild_ = true;
    if (world_) world_->Queue(*this);
}

void Collider::OnEnable() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    wanted_ = true;
    world_->Queue(*this);
}

void Collider::OnDisable() {
    wanted_ = false;
    if (world_) world_->Queue(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (isController_) return nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>())
            return body->isActiveAndEnabled() ? body : nullptr;
    return nullptr;
}

Vector3 Collider::ShapeScale() const {
    const Vector3 s = transform().lossyScale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

void Collider::ShapePose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    rotation = t.rotation();
    position = t.position() + rotation * Vector3::Scale(ShapeCenter(), t.lossyScale());
}

Bounds Collider::bounds() const {
    // The built shape when there is one; otherwise a shape built for the question.
    std::unique_ptr<btCollisionShape> temporary;
    const btCollisionShape* shape = shape_.get();
    if (!shape) {
        temporary = const_cast<Collider*>(this)->BuildShape(ShapeScale(), false);
        shape = temporary.get();
    }
    Vector3 position;
    Quaternion rotation;
    ShapePose(position, rotation);
    btVector3 lo, hi;
    shape->getAabb(ToBt(position, rotation), lo, hi);
    Bounds b;
    b.SetMinMax(FromBt(lo), FromBt(hi));
    return b;
}

}  // namespace engine
