#include "game/match/PlayerDataHandler.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/log/Log.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace {

void Erase(std::vector<uint64_t>& ids, uint64_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
}
bool Has(const std::vector<uint64_t>& ids, uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The local player's equipped cosmetic ids, from the equipped-data cloud record; empty ids while
// no record holder exists (a session started without sign-in, as in tests).
void FillEquippedCosmetics(const DatabaseHandler* database, PlayerData& data) {
    if (!database) return;
    const Database::EquippedData& equipped = database->equippedDataObject;
    data.hairColorID = equipped.HairColorId;
    data.skinColorID = equipped.SkinColorId;
    data.eyeColorID = equipped.EyeColorId;
    data.outfitPatternID = equipped.OutfitPatternId;
}

}  // namespace

engine::Ref<PlayerDataHandler>& PlayerDataHandler::Instance() {
    return engine::App::Current().Instance<PlayerDataHandler>();
}

PlayerDataHandler::PlayerDataHandler()
    : playerDataNetworkList(this, "playerDataNetworkList", net::ReadPermission::Everyone,
                            net::WritePermission::Server) {}

void PlayerDataHandler::Awake() {
    engine::Ref<PlayerDataHandler>& instance = Instance();
    if (instance) return;
    instance = engine::Ref<PlayerDataHandler>(*this);
    listCreated_ = true;
}

uint64_t PlayerDataHandler::LocalClientId() const {
    net::NetworkManager* manager = GetNetworkManager();
    return manager ? manager->LocalClientId() : 0;
}

void PlayerDataHandler::OnNetworkSpawn() {
    // A peer that joins a running session counts every player as alive and not qualified until the
    // record next changes.
    for (const PlayerData& data : playerDataNetworkList) {
        playerDataDict[data.clientId] = data;
        alivePlayerIds.push_back(data.clientId);
        nonQualifiedAlivePlayerIds.push_back(data.clientId);
    }
    onAlivePlayerCountChanged.Raise();
    playerDataNetworkList.OnListChanged.Add(
        this, [this](const net::NetworkListEvent<PlayerData>& e) { OnListChanged(e); });
    if (net::NetworkManager* manager = GetNetworkManager()) {
        manager->OnClientConnectedCallback.Add(this, [this](uint64_t id) { OnClientConnected(id); });
        manager->OnClientDisconnectCallback.Add(this, [this](uint64_t id) { OnClientDisconnected(id); });
    }
    if (IsServer()) bannedPlayerIds.emplace();
}

void PlayerDataHandler::OnClientConnected(uint64_t clientId) {
    Utils::DebugLog("Client id " + std::to_string(clientId) + " Connected!");
    if (clientId != LocalClientId()) return;
    PlayerData data;
    data.clientId = clientId;
    data.playerAuthID = NetworkGameManager::localPlayerAuthId();
    data.playerName = NetworkGameManager::localPlayerName();
    FillEquippedCosmetics(DatabaseHandler::Instance().Get(), data);
    AddPlayerDataRpc(data);
}

void PlayerDataHandler::OnClientDisconnected(uint64_t clientId) {
    Utils::DebugLog("Client id " + std::to_string(clientId) + " Disonnected!");
    if (!IsServer()) return;
    auto it = playerDataDict.find(clientId);
    if (it == playerDataDict.end()) return;
    const PlayerData departed = it->second;  // the removal below erases the mirror entry
    if (playerDataNetworkList.Contains(departed)) playerDataNetworkList.Remove(departed);
}

void PlayerDataHandler::OnListChanged(const net::NetworkListEvent<PlayerData>& change) {
    using Kind = net::NetworkListEventType;
    const PlayerData& data = change.Value;
    const uint64_t id = data.clientId;
    switch (change.Type) {
        case Kind::Add: {
            Utils::DebugLog("[LIST] Added " + std::to_string(id) + " Name " + data.playerName.ToString());
            playerDataDict[id] = data;
            alivePlayerIds.push_back(id);
            nonQualifiedAlivePlayerIds.push_back(id);
            playerHoldingItems[id] = nullptr;
            onAlivePlayerCountChanged.Raise();
            onPlayerDataAdded.Raise(data);
            break;
        }
        case Kind::Remove: {
            Utils::DebugLog("[LIST] Removed " + std::to_string(id));
            playerDataDict.erase(id);
            playerObjects.erase(id);
            Erase(alivePlayerIds, id);
            Erase(nonQualifiedAlivePlayerIds, id);
            auto held = playerHoldingItems.find(id);
            if (held != playerHoldingItems.end()) {
                Item* item = held->second.Get();
                playerHoldingItems.erase(held);
                OnPlayerLeftHoldingItem.Raise(item);
            }
            onAlivePlayerCountChanged.Raise();
            onPlayerDataRemoved.Raise(data);
            break;
        }
        case Kind::Value: {
            playerDataDict[id] = data;
            if (data.isEliminated) {
                if (id == LocalClientId()) onLocalPlayerEliminated.Raise();
                Erase(alivePlayerIds, id);
                Erase(nonQualifiedAlivePlayerIds, id);
                onPlayerDied.Raise(data);
            } else if (data.isQualifiedCurrentRound) {
                Erase(nonQualifiedAlivePlayerIds, id);
                onPlayerQualifiedCurrentRound.Raise(data);
            } else if (!Has(nonQualifiedAlivePlayerIds, id)) {
                nonQualifiedAlivePlayerIds.push_back(id);
            }
            onAlivePlayerCountChanged.Raise();
            onPlayerDataChanged.Raise(data);
            break;
        }
        default:
            break;  // inserts, removals by index, clears and full resends are not how the host writes
    }
}

PlayerData PlayerDataHandler::GetPlayerData(uint64_t clientId) const {
    auto it = playerDataDict.find(clientId);
    ENGINE_ASSERT(it != playerDataDict.end(), "GetPlayerData needs a known id (check isPlayerDataExists)");
    return it == playerDataDict.end() ? PlayerData{} : it->second;
}

int PlayerDataHandler::GetPlayerDataIndex(uint64_t clientId) const {
    for (int i = 0; i < playerDataNetworkList.Count(); ++i)
        if (playerDataNetworkList[i].clientId == clientId) return i;
    return -1;
}

int PlayerDataHandler::GetAllPlayerCount() const {
    return playerDataNetworkList.Count();
}

std::vector<uint64_t> PlayerDataHandler::GetAllPlayerIdsList() const {
    std::vector<uint64_t> ids;
    ids.reserve(playerDataDict.size());
    for (const auto& [id, data] : playerDataDict) ids.push_back(id);
    return ids;
}

int PlayerDataHandler::GetQualifiedCurrentRoundPlayerCount() const {
    int n = 0;
    for (int i = 0; i < playerDataNetworkList.Count(); ++i)
        if (playerDataNetworkList[i].isQualifiedCurrentRound) ++n;
    return n;
}

void PlayerDataHandler::SetPlayerObject(uint64_t clientId, net::NetworkObject* object) {
    playerObjects[clientId] = engine::Ref<net::NetworkObject>(object);
}

net::NetworkObject* PlayerDataHandler::GetPlayerObject(uint64_t clientId) const {
    auto it = playerObjects.find(clientId);
    if (it == playerObjects.end()) {
        Utils::DebugLog("Player object is not in Dictionary " + std::to_string(clientId));
        return nullptr;
    }
    return it->second.Get();
}

void PlayerDataHandler::SetHoldingItem(uint64_t clientId, Item* item) {
    playerHoldingItems[clientId] = engine::Ref<Item>(item);
    if (IsSpawned() && clientId == LocalClientId()) onLocalPlayerHoldingItemChanged.Raise(item);
}

Item* PlayerDataHandler::GetPlayerHoldingItem(uint64_t clientId) const {
    auto it = playerHoldingItems.find(clientId);
    return it == playerHoldingItems.end() ? nullptr : it->second.Get();
}

void PlayerDataHandler::UpdatePlayerData(const PlayerData& data) {
    if (IsServer()) {
        WriteAtIndex(data);
        return;
    }
    UpdatePlayerDataRpc(data);
}

void PlayerDataHandler::WriteAtIndex(const PlayerData& data) {
    const int index = GetPlayerDataIndex(data.clientId);
    if (index < 0) return;
    playerDataNetworkList.Set(index, data);
}

void PlayerDataHandler::ResetAllData() {
    if (!listCreated_) return;  // a duplicate roster has no list of its own
    if (IsServer()) {
        for (int i = 0; i < playerDataNetworkList.Count(); ++i) {
            PlayerData data = playerDataNetworkList[i];
            data.isReadyInLobby = false;
            data.isEliminated = false;
            data.isQualifiedCurrentRound = false;
            data.isJoinedAfterStarted = false;
            data.isOwnerLeft = false;
            playerDataNetworkList.Set(i, data);
        }
    }
    for (int i = 0; i < playerDataNetworkList.Count(); ++i) {
        const uint64_t id = playerDataNetworkList[i].clientId;
        if (!Has(alivePlayerIds, id)) alivePlayerIds.push_back(id);
        if (!Has(nonQualifiedAlivePlayerIds, id)) nonQualifiedAlivePlayerIds.push_back(id);
    }
    onAlivePlayerCountChanged.Raise();
    Utils::DebugLog("Reseted Data");
}

void PlayerDataHandler::UnQualifyAlivePlayers() {
    Utils::DebugLog("Unqualifying players..");
    for (int i = 0; i < playerDataNetworkList.Count(); ++i) {
        PlayerData data = playerDataNetworkList[i];
        data.isQualifiedCurrentRound = false;
        playerDataNetworkList.Set(i, data);
    }
}

void PlayerDataHandler::AddPlayerToBan(const PlayerData& data) {
    if (!bannedPlayerIds) return;
    if (std::find(bannedPlayerIds->begin(), bannedPlayerIds->end(), data) == bannedPlayerIds->end())
        bannedPlayerIds->push_back(data);
}

void PlayerDataHandler::RemovePlayerFromBan(const PlayerData& data) {
    if (!bannedPlayerIds) return;
    auto it = std::find(bannedPlayerIds->begin(), bannedPlayerIds->end(), data);
    if (it != bannedPlayerIds->end()) bannedPlayerIds->erase(it);
}

int PlayerDataHandler::getBannedPlayersCount() const {
    return bannedPlayerIds ? static_cast<int>(bannedPlayerIds->size()) : 0;
}

bool PlayerDataHandler::isPlayerBanned(const PlayerData& data) const {
    if (!bannedPlayerIds) return false;
    for (const PlayerData& banned : *bannedPlayerIds)
        if (banned.playerAuthID == data.playerAuthID) return true;
    return false;
}

void PlayerDataHandler::AddPlayerDataRpc(const PlayerData& data, net::RpcParams params) {
    NET_RPC_SEND(AddPlayerDataRpc, data, params);
    // A record is taken only from the player it describes.
    if (data.clientId != params.Receive.SenderClientId) {
        app().log().Warning("AddPlayerDataRpc: record for client " + std::to_string(data.clientId) +
                            " sent by client " + std::to_string(params.Receive.SenderClientId) + " dropped");
        return;
    }
    if (bannedPlayerIds) {
        for (const PlayerData& banned : *bannedPlayerIds) {
            if (banned.playerAuthID == data.playerAuthID) {
                onBannedPlayerConnected.Raise(data);
                return;
            }
        }
    }
    if (playerDataNetworkList.Contains(data)) return;
    playerDataNetworkList.Add(data);
}

void PlayerDataHandler::UpdatePlayerDataRpc(const PlayerData& data, net::RpcParams params) {
    NET_RPC_SEND(UpdatePlayerDataRpc, data, params);
    const uint64_t sender = params.Receive.SenderClientId;
    if (data.clientId != sender) {
        app().log().Warning("UpdatePlayerDataRpc: record for client " + std::to_string(data.clientId) +
                            " sent by client " + std::to_string(sender) + " dropped");
        return;
    }
    const int index = GetPlayerDataIndex(data.clientId);
    if (index < 0) return;
    // A client may change only what is its own to change: its ready flag and its looks. Elimination
    // and qualification are the host's decisions, and the name and sign-in id were fixed at join.
    PlayerData merged = playerDataNetworkList[index];
    if (sender != LocalClientId()) {
        merged.isReadyInLobby = data.isReadyInLobby;
        merged.hairColorID = data.hairColorID;
        merged.skinColorID = data.skinColorID;
        merged.eyeColorID = data.eyeColorID;
        merged.outfitPatternID = data.outfitPatternID;
    } else {
        merged = data;
    }
    playerDataNetworkList.Set(index, merged);
}
