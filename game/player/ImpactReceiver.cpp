#include "game/player/ImpactReceiver.h"

#include <cmath>

#include "engine/App.h"
#include "engine/physics/CharacterController.h"

namespace {
constexpr float kMovingImpact = 0.2f;  // metres per second below which the impact no longer moves
constexpr float kDecayRate = 5;
}  // namespace

void ImpactReceiver::Start() {
    character = engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
}

void ImpactReceiver::AddImpact(engine::Vector3 dir, float force) {
    // A peer's numbers reach here: a NaN would move the capsule to NaN and spread through its
    // network transform.
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z) || !std::isfinite(force) ||
        mass == 0)
        return;
    impact += dir.normalized() * force / mass;
}

void ImpactReceiver::Update() {
    const float dt = app().time().deltaTime;
    if (impact.magnitude() > kMovingImpact && character) (void)character->Move(impact * dt);
    impact = engine::Vector3::Lerp(impact, engine::Vector3::zero(), kDecayRate * dt);
}
