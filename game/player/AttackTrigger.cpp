/*
 * Turns the first contact of a swing into a request to the host. A tagged player or pushable body
 * gets an RPC on its own object with the aim direction and force, plus damage for a player, and
 * the trigger object then switches itself off.
 */
#include "game/player/AttackTrigger.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "game/app/Utils.h"
#include "game/minigames/teams/RBForce.h"
#include "game/player/AttackHandler.h"
#include "game/player/PlayerManager.h"

void AttackTrigger::OnTriggerEnter(engine::Collider& other) {
    // The flag is raised before any other work, so a second collider entering with the first is
    // dropped.
    if (oneTimeHit) return;
    oneTimeHit = true;
    Utils::DebugLog("Hitted " + other.name());

    engine::Vector3 direction = transform().forward();
    if (PlayerManager* local = PlayerManager::Local().Get(); local && local->headFocusTransform)
        direction = local->headFocusTransform->forward();

    if (other.CompareTag(Utils::OTHER_PLAYER_TAG)) {
        // With limits 10 and 20 the damage is 10 to 19.
        const int32_t damage =
            enableDamage ? app().random().Range(minDamageAmountOnHit, maxDamageAmountOnHit) : 0;
        if (AttackHandler* victim = other.GetComponentInParent<AttackHandler>())
            victim->HitOwnerRpc(direction, knockbackForce, damage);
    }
    // A pushable body asks the host for its push; the host moves it and the transform sync shows it.
    if (other.CompareTag(Utils::RB_ENTITY))
        if (RBForce* body = other.GetComponentInParent<RBForce>())
            body->ApplyKnockbackRpc(direction, static_cast<float>(knockbackForce));
    gameObject().SetActive(false);
}
