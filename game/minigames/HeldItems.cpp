/*
 * Carries a held item from template to networked object and back. Creation and spawning are
 * separate steps, so a caller can set up the item in between; SpawnItem joins them for callers
 * with nothing to set.
 */
#include "game/minigames/HeldItems.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkObject.h"

namespace HeldItems {

Item* CreateItem(const std::string& itemTemplate) {
    engine::App& app = engine::App::Current();
    engine::GameObject& object = app.Instantiate(itemTemplate);
    Item* item = object.GetComponent<Item>();
    // The object already exists in the scene at this point, so a refused one has to be destroyed.
    if (!item || !object.GetComponent<net::NetworkObject>()) {
        app.log().Warning("'" + itemTemplate + "' is not a held item");
        app.Destroy(object);
        return nullptr;
    }
    return item;
}

// After false the caller's reference is to an item handed over for destruction and must not be
// used.
bool GiveItem(Item& item, uint64_t holder) {
    // The holder is known before the item exists on the network, so every peer attaches it at once.
    item.SetHolder(holder);
    if (item.GetNetworkObject()->SpawnWithOwnership(holder, true) == net::SpawnResult::Ok) return true;
    item.app().Destroy(item.gameObject());
    return false;
}

Item* SpawnItem(const std::string& itemTemplate, uint64_t holder) {
    Item* item = CreateItem(itemTemplate);
    // A failed GiveItem has destroyed the item, hence null instead of the old pointer.
    return item && GiveItem(*item, holder) ? item : nullptr;
}

void DespawnItem(Item* item) {
    if (!item) return;
    net::NetworkObject* networked = item->GetNetworkObject();
    if (networked && networked->IsSpawned()) networked->Despawn(true);
}

void DespawnHeldItem(PlayerDataHandler& roster, uint64_t clientId) {
    DespawnItem(roster.GetPlayerHoldingItem(clientId));
}

int CountAliveHolding(const PlayerDataHandler& roster, Item::ItemType type) {
    int count = 0;
    // Holders who are no longer alive are left out, and a null item counts for nothing.
    for (uint64_t id : roster.GetAlivePlayerIdsList()) {
        Item* item = roster.GetPlayerHoldingItem(id);
        if (item && item->itemType == type) ++count;
    }
    return count;
}

}  // namespace HeldItems
