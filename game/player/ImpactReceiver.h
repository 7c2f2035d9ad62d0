#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {
class CharacterController;
}

// Knock-back of the own character: an impulse that moves the capsule directly and decays over a
// fraction of a second. Switched off on remote copies.
class ImpactReceiver : public engine::Behaviour {
public:
    float mass = 3;
    engine::Vector3 impact;  // current knock-back velocity, metres per second
    engine::Ref<engine::CharacterController> character;

    // Adds normalised `dir` x `force` / mass; a (near) zero or non-finite input adds nothing.
    void AddImpact(engine::Vector3 dir, float force);

    void Start() override;
    void Update() override;
};
