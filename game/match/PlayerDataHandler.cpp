/*
 * Admits players to a session and keeps look-up tables derived from one networked list that the
 * server writes. A connecting client sends its own record through AddPlayerDataRpc; the host
 * resets its flags, checks it against the online lobby, the ban list and the sign-in ids in use,
 * and adds it to the list. The change events of that list reach OnListChanged, which keeps the
 * record map, the alive and not-yet-qualified id lists and the held items in step and tells
 * listeners. Code that changes a player therefore writes the list and lets the tables follow, with
 * ResetAllData also refilling the id lists directly.
 */
#include "game/match/PlayerDataHandler.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/Assert.h"
#include "engine/log/Log.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "services/Exceptions.h"
#include "services/Services.h"

namespace {

// Removes the first match only and does nothing when the id is absent, so callers need no check.
// An id listed twice would remain once, which is why ResetAllData tests Has before it pushes.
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
    // Each cosmetic field holds 29 bytes, and assigning a longer string cuts it at a whole
    // character: 30 ASCII letters keep the first 29.
    data.hairColorID = equipped.HairColorId;
    data.skinColorID = equipped.SkinColorId;
    data.eyeColorID = equipped.EyeColorId;
    data.outfitPatternID = equipped.OutfitPatternId;
}

// The session's online lobby record id, or empty on the local network.
std::string OnlineLobbyId() {
    const NetworkGameManager* game = NetworkGameManager::Instance().Get();
    if (!game || !game->currentLobby) return {};
    const std::string& id = game->currentLobbyID;
    // An id made only of whitespace counts as no lobby, which lets AddPlayerDataRpc skip the
    // membership check. Any other id is returned untrimmed.
    return id.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : id;
}

}  // namespace

engine::Ref<PlayerDataHandler>& PlayerDataHandler::Instance() {
    return engine::App::Current().Instance<PlayerDataHandler>();
}

PlayerDataHandler::PlayerDataHandler()
    : playerDataNetworkList(this, "playerDataNetworkList", net::ReadPermission::Everyone,
                            net::WritePermission::Server) {}

void PlayerDataHandler::Awake() {
    // A second instance leaves before listCreated_ is set, and ResetAllData tests that flag.
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    listCreated_ = true;
}

uint64_t PlayerDataHandler::LocalClientId() const {
    net::NetworkManager* manager = GetNetworkManager();
    // Without a manager the result is 0, the same value a fresh PlayerData carries, so it does not
    // by itself show that a session is running.
    return manager ? manager->LocalClientId() : 0;
}

void PlayerDataHandler::OnNetworkSpawn() {
    // A peer that joins a running session counts every player as alive and not qualified until the
    // record next changes.
    for (const PlayerData& data : playerDataNetworkList) {
        // Records already in the list are copied here because the handler is subscribed only after
        // the loop. Held items get no entry, which GetPlayerHoldingItem answers with nullptr.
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
    // Only the server has a ban list; elsewhere the optional stays empty and the ban methods do
    // nothing or report no bans. Spawning again replaces an earlier list with an empty one.
    if (IsServer()) bannedPlayerIds.emplace();
}

void PlayerDataHandler::OnClientConnected(uint64_t clientId) {
    Utils::DebugLog("Client id " + std::to_string(clientId) + " Connected!");
    // Each client announces only itself. The record goes to the host, and the local tables change
    // once the list does.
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
    // A client that was refused, or left before its record was added, has no entry and needs no
    // removal.
    if (it == playerDataDict.end()) return;
    const PlayerData departed = it->second;  // the removal below erases the mirror entry
    if (playerDataNetworkList.Contains(departed)) playerDataNetworkList.Remove(departed);
}

// Turns one list change into table updates and events. In the Add and Remove cases the tables are
// finished before the first event, so a listener that queries this object sees the new state.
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
            // A null entry means empty hands. Because the entry exists, a later removal raises
            // OnPlayerLeftHoldingItem even when the player held nothing, so its listeners can
            // receive nullptr.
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
                // The item is taken out before its entry is erased, since erasing invalidates the
                // iterator, and a listener that asks what this player holds already gets nullptr.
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
            // Elimination outranks qualification: a record with both flags set leaves both id
            // lists and raises onPlayerDied, not onPlayerQualifiedCurrentRound. The branches look
            // at the current flags rather than at what changed, so a later change to an eliminated
            // record raises the same events again.
            if (data.isEliminated) {
                // Raised while the id is still in alivePlayerIds, so listeners here see the local
                // player counted as alive; those of onPlayerDied do not.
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

// Returns a copy, so edits take effect only when passed to UpdatePlayerData. If the assertion does
// not stop the program, an unknown id yields a default record with client id 0.
PlayerData PlayerDataHandler::GetPlayerData(uint64_t clientId) const {
    auto it = playerDataDict.find(clientId);
    ENGINE_ASSERT(it != playerDataDict.end(), "GetPlayerData needs a known id (check isPlayerDataExists)");
    return it == playerDataDict.end() ? PlayerData{} : it->second;
}

// The index holds only until the list next changes, so look it up right before each use. An
// unknown id gives -1.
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
    // Ids come in the map's order, which need not match the indices of the networked list.
    for (const auto& [id, data] : playerDataDict) ids.push_back(id);
    return ids;
}

// Counts the flag alone: a player eliminated after qualifying still counts while the flag stays
// set.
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
    // The entry goes when the player's record is removed, so a look-up after a departure ends
    // here.
    if (it == playerObjects.end()) {
        Utils::DebugLog("Player object is not in Dictionary " + std::to_string(clientId));
        return nullptr;
    }
    return it->second.Get();
}

// Writes this peer's table only; nothing here sends the item to others. The table is updated even
// before spawning, but the event needs a spawned object and the local player's id.
void PlayerDataHandler::SetHoldingItem(uint64_t clientId, Item* item) {
    playerHoldingItems[clientId] = engine::Ref<Item>(item);
    if (IsSpawned() && clientId == LocalClientId()) onLocalPlayerHoldingItemChanged.Raise(item);
}

Item* PlayerDataHandler::GetPlayerHoldingItem(uint64_t clientId) const {
    auto it = playerHoldingItems.find(clientId);
    return it == playerHoldingItems.end() ? nullptr : it->second.Get();
}

// The host's record is stored whole, while a client's goes through UpdatePlayerDataRpc, which
// keeps only some fields. On a client the tables still show the old values when this returns.
void PlayerDataHandler::UpdatePlayerData(const PlayerData& data) {
    if (IsServer()) {
        WriteAtIndex(data);
        return;
    }
    UpdatePlayerDataRpc(data);
}

void PlayerDataHandler::WriteAtIndex(const PlayerData& data) {
    const int index = GetPlayerDataIndex(data.clientId);
    // An update for a player who has left is dropped rather than added back.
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
    // Runs on clients too, and is needed because a Value change never refills alivePlayerIds. With
    // players 1, 2 and 3 and alive ids {1, 3}, the list becomes {1, 3, 2}. The flags are not
    // consulted, so every listed player counts as alive again.
    for (int i = 0; i < playerDataNetworkList.Count(); ++i) {
        const uint64_t id = playerDataNetworkList[i].clientId;
        if (!Has(alivePlayerIds, id)) alivePlayerIds.push_back(id);
        if (!Has(nonQualifiedAlivePlayerIds, id)) nonQualifiedAlivePlayerIds.push_back(id);
    }
    onAlivePlayerCountChanged.Raise();
    Utils::DebugLog("Reseted Data");
}

// Belongs on the host, as the list is created with server-only write permission. The loop covers
// eliminated records as well; their isEliminated flag is kept.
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
    // Equality here is by client id, while isPlayerBanned and Join compare sign-in ids. A player
    // banned as client 3 who returns as client 7 is still recognised, but RemovePlayerFromBan
    // needs a record carrying client id 3.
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

void PlayerDataHandler::AddPlayerDataRpc(const PlayerData& sent, net::RpcParams params) {
    NET_RPC_SEND(AddPlayerDataRpc, sent, params);
    // A record is taken only from the player it describes.
    if (sent.clientId != params.Receive.SenderClientId) {
        app().log().Warning("AddPlayerDataRpc: record for client " + std::to_string(sent.clientId) +
                            " sent by client " + std::to_string(params.Receive.SenderClientId) + " dropped");
        return;
    }
    // A joining player starts ready for nothing, alive and unqualified, whatever it sent: the flags
    // are the lobby's and the host's to set afterwards.
    PlayerData data = sent;
    data.isReadyInLobby = false;
    data.isEliminated = false;
    data.isQualifiedCurrentRound = false;
    data.isJoinedAfterStarted = false;
    data.isOwnerLeft = false;
    const std::string lobbyId = OnlineLobbyId();
    // The host's own record, and any record outside an online lobby, joins within this call; the
    // others wait for the lobby read.
    if (data.clientId == LocalClientId() || lobbyId.empty()) {
        Join(data);
        return;
    }
    // In an online lobby the sign-in id must be one of the lobby record's members, which the lobby
    // service admitted under that id; the host reads the record afresh, as members join it late.
    // One read per client at a time, and none for a player who has joined: repeats are dropped.
    if (Has(lobbyChecks_, data.clientId) || playerDataNetworkList.Contains(data)) return;
    // Must come before the coroutine starts: the coroutine erases the id, and if it finished at
    // once a later push would block this client's further requests.
    lobbyChecks_.push_back(data.clientId);
    StartCoroutine(JoinAsLobbyMember(data, lobbyId));
}

// Last gate before the list, reached directly or after the lobby read, so bans and duplicates are
// judged by the state at that moment. A banned player is not added and only raises
// onBannedPlayerConnected; nothing here disconnects it.
void PlayerDataHandler::Join(const PlayerData& data) {
    if (bannedPlayerIds) {
        for (const PlayerData& banned : *bannedPlayerIds) {
            if (banned.playerAuthID == data.playerAuthID) {
                onBannedPlayerConnected.Raise(data);
                return;
            }
        }
    }
    if (playerDataNetworkList.Contains(data)) return;
    if (!SignInIdIsFree(data)) return;
    playerDataNetworkList.Add(data);
}

bool PlayerDataHandler::SignInIdIsFree(const PlayerData& data) {
    // One sign-in id is one player: a second connection with it would take over the first one's
    // departure from the lobby record and its bans.
    for (const PlayerData& other : playerDataNetworkList) {
        // The newcomer loses and the holder stays: if client 2 is listed with an id and client 5
        // sends the same one, client 5 is refused.
        if (other.clientId != data.clientId && other.playerAuthID == data.playerAuthID) {
            RefuseJoin(data, "its sign-in id is held by client " + std::to_string(other.clientId),
                       "Another player in this session is signed in with your account!");
            return false;
        }
    }
    return true;
}

// Both parameters are taken by value so the coroutine owns them while suspended; references to the
// caller's locals would dangle by the time it resumes.
engine::Coroutine PlayerDataHandler::JoinAsLobbyMember(PlayerData data, std::string lobbyId) {
    services::Services* services = services::Services::Find(app());
    bool member = false;
    std::string failure;
    if (services) {
        try {
            // Joining a lobby one is a member of only reads it.
            const services::Lobby lobby = co_await services->Lobby().JoinLobbyById(lobbyId);
            // The stored id is at most 61 bytes, so a longer sign-in id would not equal its full
            // form in the lobby record.
            const std::string id = data.playerAuthID.ToString();
            for (const services::LobbyPlayer& player : lobby.players) member = member || player.id == id;
        } catch (const services::LobbyServiceException& e) {
            failure = e.what();
        }
    }
    // Done before any of the exits below, so the client is released whether it is refused, gone or
    // joined.
    Erase(lobbyChecks_, data.clientId);
    // Without services no read takes place, so member stays false and the player is refused with
    // the not-a-member message.
    if (!member) {
        RefuseJoin(data,
                   failure.empty() ? "its sign-in id is not a member of the lobby"
                                   : "the lobby record could not be read (" + failure + ")",
                   "Your account is not a member of this lobby!");
        co_return;
    }
    // The sender may have left while the record was read.
    net::NetworkManager* manager = GetNetworkManager();
    if (!manager) co_return;
    const std::vector<uint64_t>& connected = manager->ConnectedClientsIds();
    if (std::find(connected.begin(), connected.end(), data.clientId) == connected.end()) co_return;
    Join(data);
}

void PlayerDataHandler::RefuseJoin(const PlayerData& data, const std::string& why,
                                   const std::string& reason) {
    app().log().Warning("AddPlayerDataRpc: client " + std::to_string(data.clientId) + " refused: " + why);
    net::NetworkManager* manager = GetNetworkManager();
    // The first text goes to the host's log and the second to the refused client. The host never
    // disconnects itself; its own refused record is only logged and left out of the list.
    if (manager && data.clientId != LocalClientId()) manager->DisconnectClient(data.clientId, reason);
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
    // Starting from the stored record keeps whatever is not copied. If client 4 sends ready and
    // qualified both true with a new name, only the ready flag and cosmetic ids are taken. A
    // record sent by the host's own client replaces the stored one whole.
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
