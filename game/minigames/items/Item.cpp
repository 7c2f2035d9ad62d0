/*
 * Keeps an item attached to its holder on each peer, driven by one networked client id that only
 * the host writes. SetHolder changes the id, and the change callback then moves pose, outline and
 * roster entry from the old player to the new one. LateUpdate copies the attach point's position
 * and rotation each frame, so the item is never parented to the player. Despawning undoes the
 * marks on the last player found here.
 */
#include "game/minigames/items/Item.h"

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Color.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"

namespace {

// Gives null when the roster, the player object or its component is absent, so callers need a
// single check.
PlayerManager* PlayerOf(PlayerDataHandler* roster, uint64_t clientId) {
    if (!roster) return nullptr;
    net::NetworkObject* object = roster->GetPlayerObject(clientId);
    return object ? object->GetComponent<PlayerManager>() : nullptr;
}

}  // namespace

Item::Item()
    : holderIdVariable(this, "holderIdVariable", 0, net::ReadPermission::Everyone,
                       net::WritePermission::Server) {}

void Item::Awake() {
    networkObject = engine::Ref<net::NetworkObject>(GetNetworkObject());
}

void Item::SetHolder(uint64_t clientId) {
    if (!IsServer()) return;
    // The cached id is written directly because the change callback is not subscribed until the
    // item spawns, and host code may read the holder before that.
    holderID = clientId;
    holderIdVariable.SetValue(clientId);
    if (IsSpawned())
        if (net::NetworkObject* object = GetNetworkObject()) (void)object->ChangeOwnership(clientId);
}

void Item::OnNetworkSpawn() {
    holderSubscription_ = holderIdVariable.OnValueChanged.Add(
        this,
        [this](const uint64_t& previous, const uint64_t& current) { OnHolderChanged(previous, current); });
    // The id may have been set before this subscription existed, so the current value is applied
    // by hand; without this the first holder would get no pose or roster entry.
    OnHolderChangedMethod(holderIdVariable.Value());
}

void Item::OnHolderChangedMethod(uint64_t newId) {
    holderID = newId;
    // The old pose is dropped before the new holder is looked up, so it ends even when that player
    // is not here. If both are the same player, the pose is switched on again below.
    if (PlayerManager* player = currentPlayer.Get()) player->SetHolderPose(false);
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    PlayerManager* holder = PlayerOf(roster, newId);
    if (!holder) return;  // not (or no longer) here: keep following the previous attach point
    currentPlayer = engine::Ref<PlayerManager>(holder);
    pickPoint = holder->pickPoint;
    holder->SetHolderPose(true);
    if (showWarningOutlineOnHold) holder->EnableOutline(engine::Color(1, 0, 0, 1));
    roster->SetHoldingItem(newId, this);
    if (engine::AudioSource* pickSound = item_pick_audio_source.Get()) {
        pickSound->pitch = app().random().Range(1.0f, 1.2f);
        pickSound->Play();
    }
}

void Item::OnHolderChanged(uint64_t previous, uint64_t current) {
    // The new holder is registered before the old one is cleared, so the old holder's peer sees its
    // item go only after the new holder's peer has seen it arrive.
    OnHolderChangedMethod(current);
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (roster) roster->SetHoldingItem(previous, nullptr);
    if (showWarningOutlineOnHold)
        if (PlayerManager* old = PlayerOf(roster, previous)) old->DisableOutline();
}

void Item::LateUpdate() {
    engine::Transform* point = pickPoint.Get();
    if (!point) return;
    transform().SetPositionAndRotation(point->position(), point->rotation());
}

void Item::OnNetworkDespawn() {
    if (holderSubscription_) holderIdVariable.OnValueChanged.Remove(*holderSubscription_);
    holderSubscription_.reset();
    // Cleanup goes by the last player actually found on this peer, not by the holder id, which may
    // name a player who never appeared here.
    PlayerManager* player = currentPlayer.Get();
    if (!player) return;
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get())
        roster->SetHoldingItem(player->OwnerClientId(), nullptr);
    player->SetHolderPose(false);
    player->DisableOutline();  // whoever switched it on
}
