/*
 * Turns contacts with the finish volume into events that carry the owning client's id. Entering
 * and leaving share one routing step, which drops colliders without a player tag or a network
 * object above them and then raises the server event, the local event or both. The choice rests on
 * the role that Start reads once from the network manager; without a manager both flags stay false
 * and the peer counts as a plain client.
 */
#include "game/minigames/race/FinishLineTrigger.h"

#include "engine/App.h"
#include "engine/physics/Collider.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

engine::Ref<FinishLineTrigger>& FinishLineTrigger::Instance() {
    return engine::App::Current().Instance<FinishLineTrigger>();
}

void FinishLineTrigger::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void FinishLineTrigger::Start() {
    if (auto* manager = app().FindObjectOfType<net::NetworkManager>()) {
        isServer_ = manager->IsServer();
        isHost_ = manager->IsHost();
    }
}

void FinishLineTrigger::OnTriggerEnter(engine::Collider& other) {
    Route(other, true);
}

void FinishLineTrigger::OnTriggerExit(engine::Collider& other) {
    Route(other, false);
}

void FinishLineTrigger::Route(engine::Collider& other, bool entered) {
    if (!other.CompareTag(Utils::PLAYER_TAG) && !other.CompareTag(Utils::OTHER_PLAYER_TAG)) return;
    net::NetworkObject* object = other.GetComponentInParent<net::NetworkObject>();
    if (!object) return;
    const uint64_t owner = object->OwnerClientId();
    // A host raises the server event and then the local one, a server that is no host only the
    // first, and a client only the second.
    if (isServer_) {
        (entered ? onPlayerEnteredFinishLine : onPlayerExitFinishLine).Raise(owner);
        if (!isHost_) return;  // a server without a player of its own
    }
    (entered ? onPlayerEnterFinishLineLocal : onPlayerExitFinishLineLocal).Raise(owner);
}
