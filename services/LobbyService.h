#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Task.h"

namespace services {

// Who may read a lobby data item.
enum class DataVisibility { Public, Member };
// The searchable index a data item is stored in (for query and quick-join filters).
enum class DataIndex { None, StringIndex1 };

struct DataObject {
    DataVisibility visibility = DataVisibility::Public;
    std::string value;
    DataIndex index = DataIndex::None;
    friend bool operator==(const DataObject&, const DataObject&) = default;
};

struct LobbyPlayer {
    std::string id;
    // Written by the player itself (UpdatePlayer); visible to members only.
    std::string allocationId;
    std::string connectionInfo;
    double joined = 0;  // seconds of the services clock
};

// A lobby as the caller may see it: members get the lobby code, member-only data and the players'
// connection fields; others (query results) get only public data and player ids.
struct Lobby {
    std::string id;
    std::string lobbyCode;  // what players type to join; empty for non-members
    std::string name;
    std::string hostId;
    int maxPlayers = 0;
    int availableSlots = 0;
    bool isPrivate = false;
    bool isLocked = false;
    std::vector<LobbyPlayer> players;  // in joining order, host first
    std::map<std::string, DataObject> data;
    double created = 0;
    double lastUpdated = 0;
};

struct CreateLobbyOptions {
    bool isPrivate = false;
    std::map<std::string, DataObject> data;
};

// Fields that query and quick-join filters and orderings look at.
enum class QueryField { AvailableSlots, MaxPlayers, Name, Created, LastUpdated, StringIndex1 };
enum class QueryOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct QueryFilter {
    QueryField field;
    std::string value;  // numbers as decimal text
    QueryOp op = QueryOp::Equal;
};

struct QueryOrder {
    bool ascending = true;
    QueryField field = QueryField::Created;
};

struct QueryLobbiesOptions {
    int count = 10;  // page size, 1 to 100
    std::vector<QueryFilter> filters;
    std::vector<QueryOrder> order;  // empty: newest first
};

struct UpdateLobbyOptions {
    // Merged into the lobby's data: given keys are replaced, the others kept.
    std::map<std::string, DataObject> data;
    std::optional<bool> isLocked;
};

struct UpdatePlayerOptions {
    std::optional<std::string> allocationId;
    std::optional<std::string> connectionInfo;
};

// The lobby service. Main thread only; results resume there. Every call acts as the signed-in
// player and fails with LobbyServiceException. A lobby that gets no heartbeat for
// LobbyHeartbeatTimeout seconds disappears. Only the host updates, locks, heartbeats or deletes a
// lobby and removes other players; a player updates and removes only itself. Query and quick join
// see public, unlocked lobbies only; a private lobby is joined by its code.
class LobbyService {
public:
    static constexpr double LobbyHeartbeatTimeout = 30;

    virtual ~LobbyService() = default;

    // Creates a lobby with the caller as host and first member.
    virtual engine::Task<Lobby> CreateLobby(const std::string& name, int maxPlayers,
                                            const CreateLobbyOptions& options = {}) = 0;
    virtual engine::Task<Lobby> JoinLobbyByCode(const std::string& lobbyCode) = 0;
    virtual engine::Task<Lobby> JoinLobbyById(const std::string& lobbyId) = 0;
    // Joins the oldest open lobby with a free slot that matches every filter (NoOpenLobbies when
    // there is none).
    virtual engine::Task<Lobby> QuickJoinLobby(const std::vector<QueryFilter>& filters = {}) = 0;
    virtual engine::Task<std::vector<Lobby>> QueryLobbies(const QueryLobbiesOptions& options = {}) = 0;
    virtual engine::Task<Lobby> UpdateLobby(const std::string& lobbyId,
                                            const UpdateLobbyOptions& options) = 0;
    virtual engine::Task<Lobby> UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                             const UpdatePlayerOptions& options) = 0;
    virtual engine::Task<void> SendHeartbeatPing(const std::string& lobbyId) = 0;
    // Removes a member. A host that removes itself hands the lobby to the longest-present member;
    // the last member leaving deletes the lobby.
    virtual engine::Task<void> RemovePlayer(const std::string& lobbyId, const std::string& playerId) = 0;
    virtual engine::Task<void> DeleteLobby(const std::string& lobbyId) = 0;
};

}  // namespace services
