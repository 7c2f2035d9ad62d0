#pragma once

#include "game/match/PlayerData.h"
#include "net/NetworkBehaviour.h"

// Dresses a player's avatar in the four cosmetic ids of a roster record, on every peer.
// (The cosmetics catalogue and the material recolouring come with the cosmetics work; until then no
// id can be found in a catalogue, so every slot keeps the look the mesh was made with.)
class NetworkCustomizationHandler : public net::NetworkBehaviour {
public:
    bool isCustomizationApplied = false;  // false until the first application

    // Applies the record's hair, eye, skin and outfit ids, in that order, starting from the default
    // look when an earlier record was applied. An empty id, or one the catalogue does not hold,
    // leaves its slots as they are.
    void ApplyCustomization(const PlayerData& data);
};
