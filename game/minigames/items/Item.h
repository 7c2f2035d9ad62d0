#pragma once

#include <cstdint>

#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

// A networked item a player holds during a round. The holder's client id is a host-written value and
// the item's network ownership follows the holder. (Attaching to the holder's hand and the per-item
// behaviour come with the held-items work.)
class Item : public net::NetworkBehaviour {
public:
    enum class ItemType { NONE = 0, BOMB = 1, SWORD = 2, TAG_STICK = 3, SOCCER_STICK = 4 };

    ItemType itemType = ItemType::NONE;
    bool giveItemOnHittedPlayer = false;  // a melee hit passes the item to the victim
    uint64_t holderID = 0;                // this peer's cached holder id
    net::NetworkVariable<uint64_t> holderIdVariable;

    Item();

    // Host: makes `clientId` the holder; once spawned, the item's ownership moves to that client.
    void SetHolder(uint64_t clientId);
};
