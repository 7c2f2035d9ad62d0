/*
 * Clears dragPlayer on the entering player's controller, searched for through the parents because
 * the collider may sit on a child object.
 */
#include "game/minigames/stones/PlayerDragResetTrigger.h"

#include "engine/physics/Collider.h"
#include "game/app/Utils.h"
#include "game/player/PlayerController.h"

void PlayerDragResetTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag(Utils::PLAYER_TAG)) return;
    if (PlayerController* controller = other.GetComponentInParent<PlayerController>())
        controller->dragPlayer = false;
}
