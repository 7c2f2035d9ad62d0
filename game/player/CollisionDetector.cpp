/*
 * Compares the colliders overlapping the capsule with those remembered from the previous physics
 * step and raises onCollided for the newcomers alone. Marks are cleared, renewed for what is still
 * touched, and unmarked entries are dropped, so a hazard that is left and touched again reports
 * again.
 */
#include "game/player/CollisionDetector.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "game/player/Hazards.h"

void CollisionDetector::Start() {
    characterController =
        engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
}

void CollisionDetector::FixedUpdate() {
    const engine::Vector3 centre =
        transform().position() + (characterController ? characterController->center() : engine::Vector3());
    // Height 1.6 puts the sphere centres 0.8 above and below the middle; radius 0.6 makes the
    // whole capsule 2.8 tall.
    const engine::Vector3 half(0, height * 0.5f, 0);
    engine::Physics::OverlapCapsule(centre - half, centre + half, radius, overlaps_, onLayers,
                                    engine::QueryTriggerInteraction::Collide);
    for (auto& entry : collidersHit) entry.second = false;
    for (engine::Collider* collider : overlaps_) {
        auto known = std::find_if(collidersHit.begin(), collidersHit.end(),
                                  [collider](const auto& entry) { return entry.first.Get() == collider; });
        if (known != collidersHit.end()) {
            known->second = true;
            continue;
        }
        // Colliders without an OnCollision are remembered too, which saves repeating the component
        // lookup while contact lasts.
        collidersHit.emplace_back(engine::Ref<engine::Collider>(*collider), true);
        if (OnCollision* hazard = collider->GetComponent<OnCollision>())
            hazard->onCollided.Raise(transform());
    }
    std::erase_if(collidersHit, [](const auto& entry) { return !entry.second || !entry.first; });
}
