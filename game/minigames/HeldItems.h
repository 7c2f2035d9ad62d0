#pragma once

#include <cstdint>
#include <string>

#include "game/minigames/items/Item.h"

class PlayerDataHandler;

// What the item modes' handlers do with held items, on the host. Items are reached through the
// roster's weak handles, so an item already destroyed (its holder left with it, the scene is going)
// counts as none.
namespace HeldItems {

// Creates an item from `itemTemplate` (not yet on the network). Null when the template is not an item.
Item* CreateItem(const std::string& itemTemplate);
// Makes `holder` the holder of a created item and spawns it owned by that player, destroyed with the
// scene. False (and the item destroyed) when it cannot be spawned.
bool GiveItem(Item& item, uint64_t holder);
// Both at once.
Item* SpawnItem(const std::string& itemTemplate, uint64_t holder);

// Despawns `item` when it is still spawned; a second call, or a call for no item, does nothing.
void DespawnItem(Item* item);

// Despawns whatever `clientId` holds.
void DespawnHeldItem(PlayerDataHandler& roster, uint64_t clientId);

// Number of alive players whose held item has type `type`.
int CountAliveHolding(const PlayerDataHandler& roster, Item::ItemType type);

}  // namespace HeldItems
