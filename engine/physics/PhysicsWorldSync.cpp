#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Copying transforms into the Bullet world before a step and dynamic bodies' poses out after it.

namespace engine {

void PhysicsWorld::PlaceStandalone(Collider& collider) {
    Vector3 position;
    Quaternion rotation;
    collider.ShapePose(position, rotation);
    collider.object_->setWorldTransform(ToBt(position, rotation));
    world_->updateSingleAabb(collider.object_.get());
}

void PhysicsWorld::SyncStandalone(Collider& collider) {
    GameObject& go = collider.gameObject();
    if (go.layer() != collider.syncedLayer_) {
        collider.syncedLayer_ = go.layer();
        ReAdd(*collider.object_, collider.syncedLayer_);
    }
    const uint64_t version = go.transform().version();
    if (version == collider.syncedVersion_) return;
    collider.syncedVersion_ = version;
    if (!collider.isController_ &&
        !Vector3::Approximately(collider.ShapeScale(), collider.builtScale_, 1e-6f)) {
        // A new scale needs a new shape: rebuild at the next flush.
        collider.rebuild_ = true;
        Queue(collider);
        return;
    }
    PlaceStandalone(collider);
}

void PhysicsWorld::SyncControllers() {
    for (Collider* controller : controllers_) SyncStandalone(*controller);
}

void PhysicsWorld::SyncIn() {
    for (size_t i = 0; i < standalone_.size(); ++i) SyncStandalone(*standalone_[i]);
    for (Rigidbody* body : bodies_) {
        btRigidBody& rb = *body->body_;
        GameObject& go = body->gameObject();
        if (go.layer() != body->syncedLayer_) {
            body->syncedLayer_ = go.layer();
            ReAdd(rb, body->syncedLayer_);
            rb.activate();
        }
        Transform& t = go.transform();
        const btTransform com = ToBt(body->comPosition_, body->comRotation_);
        const bool moved = t.version() != body->syncedVersion_;
        if (moved) {
            // Setting the transform teleports: no velocity is derived from the jump.
            const btTransform pose = ObjectPose(t) * com;
            rb.setWorldTransform(pose);
            rb.setInterpolationWorldTransform(pose);
            body->syncedVersion_ = t.version();
            rb.activate();
        }
        if (body->hasMovePosition_ || body->hasMoveRotation_) {
            btTransform objectPose = ObjectPose(t);
            if (body->hasMovePosition_) objectPose.setOrigin(ToBt(body->movePosition_));
            if (body->hasMoveRotation_) objectPose.setRotation(ToBt(body->moveRotation_));
            const btTransform pose = objectPose * com;
            rb.setWorldTransform(pose);
            // Kinematic bodies derive their velocity from the move; dynamic ones are placed.
            if (!body->isKinematic_) rb.setInterpolationWorldTransform(pose);
            rb.activate();
        }
    }
}

void PhysicsWorld::SyncOut() {
    for (Rigidbody* body : bodies_) {
        btRigidBody& rb = *body->body_;
        Transform& t = body->transform();
        const bool moved = body->hasMovePosition_ || body->hasMoveRotation_;
        body->hasMovePosition_ = body->hasMoveRotation_ = false;
        if (body->isKinematic_) {
            if (!moved) continue;
        } else if (!rb.isActive() && t.version() == body->syncedVersion_) {
            // Asleep and not shifted by a parent written above: nothing to write.
            continue;
        }
        const btTransform pose =
            rb.getWorldTransform() * ToBt(body->comPosition_, body->comRotation_).inverse();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).normalized());
        body->syncedVersion_ = t.version();
    }
}

void PhysicsWorld::SyncTransforms() {
    SyncIn();
    Flush();
}

}  // namespace engine
