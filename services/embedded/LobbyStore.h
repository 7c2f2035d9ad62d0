#pragma once

#include <string>
#include <vector>

#include "services/LobbyService.h"
#include "services/backend/ServicesBackend.h"

namespace services::embedded {

class Database;

// Lobbies of the embedded back end. Synchronous and thread-safe; each call is one database
// transaction that first removes the lobbies whose last heartbeat is LobbyHeartbeatTimeout
// seconds old. Every call authenticates its caller by session token and checks what it may do.
// Throws LobbyServiceException, and DatabaseError when the database fails.
class LobbyStore : public backend::LobbyOperations {
public:
    static constexpr int MaxPlayersLimit = 100;
    static constexpr size_t MaxNameLength = 64;
    static constexpr size_t MaxDataItems = 20;
    static constexpr size_t MaxKeyLength = 64;
    static constexpr size_t MaxValueLength = 2048;
    static constexpr size_t MaxPlayerFieldLength = 1024;
    static constexpr size_t CodeLength = 6;
    static constexpr int MaxQueryCount = 100;

    explicit LobbyStore(Database& db) : db_(db) {}

    Lobby Create(const std::string& token, const std::string& name, int maxPlayers,
                 const CreateLobbyOptions& options, double now) override;
    Lobby JoinByCode(const std::string& token, const std::string& lobbyCode, double now) override;
    Lobby JoinById(const std::string& token, const std::string& lobbyId, double now) override;
    Lobby QuickJoin(const std::string& token, const std::vector<QueryFilter>& filters, double now) override;
    std::vector<Lobby> Query(const std::string& token, const QueryLobbiesOptions& options,
                             double now) override;
    Lobby Update(const std::string& token, const std::string& lobbyId, const UpdateLobbyOptions& options,
                 double now) override;
    Lobby UpdatePlayer(const std::string& token, const std::string& lobbyId, const std::string& playerId,
                       const UpdatePlayerOptions& options, double now) override;
    void Heartbeat(const std::string& token, const std::string& lobbyId, double now) override;
    void RemovePlayer(const std::string& token, const std::string& lobbyId, const std::string& playerId,
                      double now) override;
    void Delete(const std::string& token, const std::string& lobbyId, double now) override;

private:
    struct Header {
        std::string hostId;
        int maxPlayers = 0;
        bool isPrivate = false;
        bool isLocked = false;
    };

    // Authenticates the caller and drops expired lobbies; answers the caller's player id.
    // `onlyLobby`: drop only that lobby if it expired. A heartbeat needs no more, and sweeping every
    // lobby would make concurrent heartbeats of different lobbies conflict with each other.
    std::string Begin(Database& db, const std::string& token, double now,
                      const std::string* onlyLobby = nullptr);
    bool LoadHeader(Database& db, const std::string& lobbyId, Header& out);
    Header RequireLobby(Database& db, const std::string& lobbyId);
    bool IsMember(Database& db, const std::string& lobbyId, const std::string& playerId);
    int PlayerCount(Database& db, const std::string& lobbyId);
    Lobby Read(Database& db, const std::string& lobbyId, bool asMember);
    Lobby Join(Database& db, const std::string& playerId, const std::string& lobbyId, double now);
    void WriteData(Database& db, const std::string& lobbyId, const std::map<std::string, DataObject>& data);
    std::vector<std::string> FindLobbies(Database& db, const std::vector<QueryFilter>& filters,
                                         const std::vector<QueryOrder>& order, int count,
                                         const std::string& excludeMember, bool needFreeSlot);

    Database& db_;
};

}  // namespace services::embedded
