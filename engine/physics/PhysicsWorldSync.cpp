/*
 * Moves poses between the engine's transforms and Bullet. SyncIn compares version counters to find
 * transforms changed since the last copy and pushes those in, along with layer changes and
 * requested moves; SyncOut writes simulated poses back and records the new version, so its own
 * writes are not mistaken for outside changes. Move requests stay pending from SyncIn until
 * SyncOut clears them.
 */
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BulletUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Copying transforms into the Bullet world before a step and dynamic bodies' poses out after it.

namespace engine {

void PhysicsWorld::PlaceStandalone(ColliderRecord& collider) {
    Vector3 position;
    Quaternion rotation;
    collider.collider.ShapePose(position, rotation);
    collider.object->setWorldTransform(ToBt(position, rotation));
    // Refreshes the broadphase box, so queries find the collider at its new place before the next
    // step.
    world_->updateSingleAabb(collider.object.get());
}

void PhysicsWorld::SyncStandalone(ColliderRecord& collider) {
    GameObject& go = collider.collider.gameObject();
    // Checked ahead of the version test, so a layer change counts even if the transform did not
    // move.
    if (go.layer() != collider.syncedLayer) {
        collider.syncedLayer = go.layer();
        ReAdd(*collider.object, collider.syncedLayer);
    }
    const uint64_t version = go.transform().version();
    if (version == collider.syncedVersion) return;
    // Recorded before the scale test, so the same change is not queued again. A rescaled collider
    // keeps its old pose until it is rebuilt.
    collider.syncedVersion = version;
    if (!collider.controller &&
        !Vector3::Approximately(collider.collider.ShapeScale(), collider.builtScale, 1e-6f)) {
        // A new scale needs a new shape: rebuild at the next flush.
        collider.rebuild = true;
        Queue(collider);
        return;
    }
    PlaceStandalone(collider);
}

void PhysicsWorld::SyncControllers() {
    for (ColliderRecord* controller : controllers_) SyncStandalone(*controller);
}

void PhysicsWorld::SyncIn() {
    for (size_t i = 0; i < standalone_.size(); ++i) SyncStandalone(*standalone_[i]);
    for (BodyRecord* body : bodies_) {
        btRigidBody& rb = *body->rigidBody;
        GameObject& go = body->body.gameObject();
        if (go.layer() != body->syncedLayer) {
            body->syncedLayer = go.layer();
            ReAdd(rb, body->syncedLayer);
            rb.activate();
        }
        Transform& t = go.transform();
        const btTransform com = ToBt(body->comPosition, body->comRotation);
        const bool moved = t.version() != body->syncedVersion;
        if (moved) {
            // Setting the transform teleports: no velocity is derived from the jump.
            const btTransform pose = ObjectPose(t) * com;
            rb.setWorldTransform(pose);
            rb.setInterpolationWorldTransform(pose);
            body->syncedVersion = t.version();
            rb.activate();
        }
        // Starts from the object's current pose, so a request for rotation alone keeps the
        // position. It runs after the teleport above and overrides it.
        if (body->hasMovePosition || body->hasMoveRotation) {
            btTransform objectPose = ObjectPose(t);
            if (body->hasMovePosition) objectPose.setOrigin(ToBt(body->movePosition));
            if (body->hasMoveRotation) objectPose.setRotation(ToBt(body->moveRotation));
            const btTransform pose = objectPose * com;
            rb.setWorldTransform(pose);
            // Kinematic bodies derive their velocity from the move; dynamic ones are placed.
            if (!body->body.isKinematic()) rb.setInterpolationWorldTransform(pose);
            rb.activate();
        }
    }
}

// Parents come before children in bodies_: writing a parent shifts its children's transforms, and
// a child body's own pose is then written over that.
void PhysicsWorld::SyncOut() {
    for (BodyRecord* body : bodies_) {
        btRigidBody& rb = *body->rigidBody;
        Transform& t = body->body.transform();
        const bool moved = body->hasMovePosition || body->hasMoveRotation;
        body->hasMovePosition = body->hasMoveRotation = false;
        if (body->body.isKinematic()) {
            // A kinematic body follows its transform, so there is something to write back only
            // after a requested move.
            if (!moved) continue;
        } else if (!rb.isActive() && t.version() == body->syncedVersion) {
            // Asleep and not shifted by a parent written above: nothing to write.
            continue;
        }
        // Undoes the centre-of-mass offset: with an unrotated offset of (0, 1, 0), an unrotated
        // body at (0, 5, 0) puts the object at (0, 4, 0).
        const btTransform pose =
            rb.getWorldTransform() * ToBt(body->comPosition, body->comRotation).inverse();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).normalized());
        body->syncedVersion = t.version();
    }
}

void PhysicsWorld::SyncTransforms() {
    // Comes before Flush so that rebuilds queued for new scales are applied in the same call.
    SyncIn();
    Flush();
}

}  // namespace engine
