#pragma once

#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class CharacterController;
class Collider;
}  // namespace engine

// Finds the hazards the own character touches, every physics step, with a capsule around the
// character, and reports each hazard once per continuous contact to its OnCollision. Switched off on
// remote copies: hazard contacts are the own peer's alone.
class CollisionDetector : public engine::Behaviour {
public:
    engine::Ref<engine::CharacterController> characterController;
    int onLayers = 0;     // layer mask of hazards
    float height = 1.6f;  // distance between the centres of the capsule's end spheres
    float radius = 0.6f;
    // Colliders touched in the previous physics step, with this step's mark.
    std::vector<std::pair<engine::Ref<engine::Collider>, bool>> collidersHit;

    void Start() override;
    void FixedUpdate() override;

private:
    std::vector<engine::Collider*> overlaps_;  // reused between steps
};
