/*
 * Applies a player record in two steps, name then looks. An object with a PlayerManager is renamed
 * through it, others directly; the looks are skipped when no customization handler is present.
 */
#include "game/match/DataManager.h"

#include "engine/GameObject.h"
#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"
#include "game/player/PlayerManager.h"

void DataManager::CopyPlayerDataRpc(const PlayerData& data) {
    NET_RPC_SEND(CopyPlayerDataRpc, data);
    if (PlayerManager* player = GetComponent<PlayerManager>())
        player->UpdatePlayerName(data.playerName.ToString());
    else
        gameObject().SetName(data.playerName.ToString());
    if (NetworkCustomizationHandler* looks = GetComponent<NetworkCustomizationHandler>())
        looks->ApplyCustomization(data);
}
