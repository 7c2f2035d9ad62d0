#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace engine {
class Transform;
}

// On a hazard: raised with the touching player's transform when the own peer's CollisionDetector
// finds the character touching it.
class OnCollision : public engine::Behaviour {
public:
    engine::Event<engine::Transform&> onCollided;

    void OnCollidedWithPlayer(engine::Transform& player) { onCollided.Raise(player); }
};

// On a hazard: knocks the touching character back, away from the hazard, with the hit sound on every
// peer. Listens to its OnCollision while enabled.
class KnockoutOnCollision : public engine::Behaviour {
public:
    int32_t KnockoutForce = 50;
    engine::Ref<OnCollision> onCollision;

    void OnEnable() override;
    void OnDisable() override;

private:
    void KnockOut(engine::Transform& player);

    std::optional<engine::SubscriptionId> subscription_;
};
