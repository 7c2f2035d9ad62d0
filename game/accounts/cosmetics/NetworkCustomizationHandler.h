#pragma once

#include "engine/Ref.h"
#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/match/PlayerData.h"
#include "net/NetworkBehaviour.h"

// Dresses a player's avatar in the four cosmetic ids of its owner's roster record, on every peer,
// when the avatar spawns. When the record has not arrived yet it waits for the roster's
// onPlayerDataAdded of that client.
class NetworkCustomizationHandler : public net::NetworkBehaviour {
public:
    engine::Ref<MaterialModifier> matModifier;
    engine::Ref<CosmeticsData> cosmeticsData;
    bool isCustomizationApplied = false;  // false until the first application

    void OnNetworkSpawn() override;
    void OnDestroy() override;

    // Applies the record's hair, eye, skin and outfit ids, in that order, starting from the default
    // look when an earlier record was applied. An empty or blank id, or one the catalogue does not
    // hold, leaves its slots as they are.
    void ApplyCustomization(const PlayerData& data);

private:
    void StopWaiting();
    bool waitingForRecord_ = false;
};
