#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/match/PlayerData.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkList.h"
#include "net/RpcTable.h"

class Item;
namespace net {
class NetworkObject;
}

// The session's roster: the host-written list of player records and, on every peer, the mirrors
// derived from it (records by id, the alive players, the alive players not yet qualified, player
// objects, held items), the roster's events and the host's ban list.
class PlayerDataHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(PlayerDataHandler, NET_RPC(AddPlayerDataRpc, net::Target::Server, net::From::Anyone),
                  NET_RPC(UpdatePlayerDataRpc, net::Target::Server, net::From::Anyone))

    static engine::Ref<PlayerDataHandler>& Instance();

    net::NetworkList<PlayerData> playerDataNetworkList;
    std::map<uint64_t, PlayerData> playerDataDict;
    std::map<uint64_t, engine::Ref<net::NetworkObject>> playerObjects;
    std::map<uint64_t, engine::Ref<Item>> playerHoldingItems;
    std::vector<uint64_t> alivePlayerIds;
    std::vector<uint64_t> nonQualifiedAlivePlayerIds;

    engine::Event<const PlayerData&> onPlayerDataAdded;
    engine::Event<const PlayerData&> onPlayerDataChanged;
    engine::Event<const PlayerData&> onPlayerDataRemoved;
    engine::Event<const PlayerData&> onPlayerDied;
    engine::Event<const PlayerData&> onPlayerQualifiedCurrentRound;
    engine::Event<> onAlivePlayerCountChanged;
    engine::Event<Item*> OnPlayerLeftHoldingItem;
    engine::Event<Item*> onLocalPlayerHoldingItemChanged;
    engine::Event<> onLocalPlayerEliminated;

    // Host only (absent elsewhere): the banned players' records.
    std::optional<std::vector<PlayerData>> bannedPlayerIds;
    engine::Event<const PlayerData&> onBannedPlayerConnected;

    PlayerDataHandler();

    // ---- queries ----
    PlayerData GetPlayerData(uint64_t clientId) const;
    bool isPlayerDataExists(uint64_t clientId) const { return playerDataDict.count(clientId) != 0; }
    int GetPlayerDataIndex(uint64_t clientId) const;
    int GetAllPlayerCount() const;
    std::vector<uint64_t> GetAllPlayerIdsList() const;
    std::vector<uint64_t> GetAlivePlayerIdsList() const { return alivePlayerIds; }
    int GetAlivePlayerCount() const { return static_cast<int>(alivePlayerIds.size()); }
    std::vector<uint64_t> GetNonQualifiedAlivePlayerIdList() const { return nonQualifiedAlivePlayerIds; }
    int GetNonQualifiedAlivePlayerCount() const {
        return static_cast<int>(nonQualifiedAlivePlayerIds.size());
    }
    int GetQualifiedCurrentRoundPlayerCount() const;

    void SetPlayerObject(uint64_t clientId, net::NetworkObject* object);
    net::NetworkObject* GetPlayerObject(uint64_t clientId) const;
    void SetHoldingItem(uint64_t clientId, Item* item);
    Item* GetPlayerHoldingItem(uint64_t clientId) const;

    // ---- changes ----
    void UpdatePlayerData(const PlayerData& data);
    void ResetAllData();
    void UnQualifyAlivePlayers();

    void AddPlayerToBan(const PlayerData& data);
    void RemovePlayerFromBan(const PlayerData& data);
    int getBannedPlayersCount() const;
    bool isPlayerBanned(const PlayerData& data) const;

    // ---- remote calls ----
    void AddPlayerDataRpc(const PlayerData& data, net::RpcParams params = {});
    void UpdatePlayerDataRpc(const PlayerData& data, net::RpcParams params = {});

    void Awake() override;
    void OnNetworkSpawn() override;

private:
    void OnClientConnected(uint64_t clientId);
    void OnClientDisconnected(uint64_t clientId);
    void OnListChanged(const net::NetworkListEvent<PlayerData>& change);
    void WriteAtIndex(const PlayerData& data);
    // The host's join step for a record that passed the sender check: the ban list, then the
    // sign-in id's checks, then the list.
    void Join(const PlayerData& data);
    // True when the record may join; otherwise the sender is refused with the reason.
    bool SignInIdIsFree(const PlayerData& data);
    engine::Coroutine JoinAsLobbyMember(PlayerData data, std::string lobbyId);
    void RefuseJoin(const PlayerData& data, const std::string& why, const std::string& reason);
    uint64_t LocalClientId() const;

    bool listCreated_ = false;           // only the registered instance owns the session's list
    std::vector<uint64_t> lobbyChecks_;  // clients whose join waits for the lobby record
};
