/*
 * Raises onTriggerEntered for a matching collider, then latches until a matching one leaves or
 * ResetTrigger runs.
 */
#include "game/minigames/soccer/TriggerChecker.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/app/Utils.h"

bool TriggerChecker::Matches(const engine::Collider& other) const {
    return checkName ? other.gameObject().name() == tagOrName : other.CompareTag(tagOrName);
}

void TriggerChecker::OnTriggerEnter(engine::Collider& other) {
    if (!oneTimeTriggered && Matches(other)) {
        onTriggerEntered.Raise();
        oneTimeTriggered = true;
    }
    // The latch does not hold this back, so it can fire again while the latch is set.
    if (checkForPlayer && other.CompareTag(Utils::PLAYER_TAG)) onPlayerFallInsideGoal.Raise(other);
}

void TriggerChecker::OnTriggerExit(engine::Collider& other) {
    if (Matches(other)) oneTimeTriggered = false;
}
