/*
 * Ties a collider component to its entry in the physics world. Registration waits until Record()
 * runs, which OnEnable does; after that, switching on or off and shape changes set flags on the
 * ColliderRecord and queue it for the world to act on. The other paths go through FindRecord(),
 * which doesn't register, so they leave the world alone when it holds no record.
 */
#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider(bool controller) : isController_(controller) {}

Collider::~Collider() {
    ReleasePhysics();
}

// Looks id_ up on each call instead of keeping a pointer, and registers afresh when the world has
// no record under that id.
ColliderRecord& Collider::Record() {
    if (!world_) world_ = &PhysicsWorld::Of(app());
    if (ColliderRecord* record = world_->Find(id_)) return *record;
    id_ = world_->Register(*this, isController_);
    return *world_->Find(id_);
}

ColliderRecord* Collider::FindRecord() const {
    return world_ ? world_->Find(id_) : nullptr;
}

void Collider::ReleasePhysics() {
    if (world_) world_->Unregister(id_);
}

void Collider::DropShape() {
    if (ColliderRecord* record = FindRecord()) world_->DropShape(*record);
    MarkShapeChanged();
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    MarkShapeChanged();
}

void Collider::MarkShapeChanged() {
    // An unregistered collider builds its shape when it first joins the world.
    if (ColliderRecord* record = FindRecord()) {
        record->rebuild = true;
        world_->Queue(*record);
    }
}

void Collider::OnEnable() {
    ColliderRecord& record = Record();
    record.wanted = true;
    world_->Queue(record);
}

void Collider::OnDisable() {
    if (ColliderRecord* record = FindRecord()) {
        record->wanted = false;
        world_->Queue(*record);
    }
}

// The first Rigidbody found going up the parents ends the search: if it is switched off the result
// is null, even with an active one higher up.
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
    // The offset keeps the scale's sign while ShapeScale() drops it: a centre of (1, 0, 0) at x
    // scale -2 moves 2 along the negative local x axis, with dimensions built at 2.
    position = t.position() + rotation * Vector3::Scale(ShapeCenter(), t.lossyScale());
}

Bounds Collider::bounds() const {
    // The built shape when there is one; otherwise a shape built for the question.
    std::unique_ptr<btCollisionShape> temporary;
    const ColliderRecord* record = FindRecord();
    const btCollisionShape* shape = record ? record->shape.get() : nullptr;
    if (!shape) {
        // Passing false asks for the static form, so a mesh gives the box of its triangles and not
        // of its hull.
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
