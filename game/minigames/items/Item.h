#pragma once

#include <cstdint>
#include <optional>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/player/TransformRef.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace engine {
class AudioSource;
}
namespace net {
class NetworkObject;
}
class AttackTrigger;
class PlayerManager;

// A networked item a player holds during a round (a bomb, a sword, a tag stick, a soccer stick). The
// host writes the holder's client id; every peer attaches the item to that player's attach point,
// puts the player into the holding pose, optionally outlines the player in red and keeps the roster's
// table of held items current. The item's network ownership follows its holder.
class Item : public net::NetworkBehaviour {
public:
    enum class ItemType : int32_t { NONE = 0, BOMB = 1, SWORD = 2, TAG_STICK = 3, SOCCER_STICK = 4 };

    engine::Ref<AttackTrigger> attackTrigger;  // the holder's attack swings it instead of the push
    ItemType itemType = ItemType::NONE;
    bool showWarningOutlineOnHold = false;
    bool giveItemOnHittedPlayer = false;  // a melee hit passes the item to the victim
    uint64_t holderID = 0;                // this peer's cached holder id
    engine::Ref<engine::AudioSource> item_pick_audio_source;
    net::NetworkVariable<uint64_t> holderIdVariable;
    TransformRef pickPoint;  // the current holder's attach point
    engine::Ref<PlayerManager> currentPlayer;
    engine::Ref<net::NetworkObject> networkObject;

    Item();

    // Host: makes `clientId` the holder; once spawned, the item's ownership moves to that client.
    void SetHolder(uint64_t clientId);

    // Every peer: the holder changed from `previous` to `current`.
    void OnHolderChanged(uint64_t previous, uint64_t current);
    // Every peer: attach to the holder `newId` (when its player object exists here).
    void OnHolderChangedMethod(uint64_t newId);

    void Awake() override;
    void LateUpdate() override;
    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;

private:
    std::optional<engine::SubscriptionId> holderSubscription_;
};
