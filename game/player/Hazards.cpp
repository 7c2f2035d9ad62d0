/*
 * While enabled, listens to the hazard's contact event and answers it in two steps: an RPC that
 * tells every peer of the hit, then an impulse on the touching character.
 */
#include "game/player/Hazards.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/CharacterController.h"
#include "game/player/AttackHandler.h"
#include "game/player/ImpactReceiver.h"

void KnockoutOnCollision::OnEnable() {
    if (OnCollision* source = onCollision.Get())
        subscription_ = source->onCollided.Add(this, [this](engine::Transform& player) { KnockOut(player); });
}

void KnockoutOnCollision::OnDisable() {
    // The id exists only while subscribed, so disabling after an enable that found no source does
    // nothing.
    if (!subscription_) return;
    if (OnCollision* source = onCollision.Get()) source->onCollided.Remove(*subscription_);
    subscription_.reset();
}

void KnockoutOnCollision::KnockOut(engine::Transform& player) {
    const engine::Vector3 d = (player.position() - transform().position()).normalized();
    engine::GameObject& character = player.gameObject();
    const engine::CharacterController* capsule = character.GetComponent<engine::CharacterController>();
    const float vy = capsule ? capsule->velocity().y : 0.0f;
    if (AttackHandler* attack = character.GetComponent<AttackHandler>()) attack->OnLocalPlayerHitRpc();
    // Falling at -10 with d.y 0.5 gives an upward 5. AddImpact normalises the vector, so fall
    // speed tilts the push without strengthening it.
    if (ImpactReceiver* receiver = character.GetComponent<ImpactReceiver>())
        receiver->AddImpact(engine::Vector3(d.x, -(vy * d.y), d.z), float(KnockoutForce));
}
