/*
 * Declares the asynchronous lobby interface for a services back end. Each operation returns an
 * engine::Task, while the matching methods of LobbyOperations are synchronous; the private caller
 * object stands between the two. The constructor receives what such a call needs: the app, the
 * shared back end, the shared session state and a clock.
 */
#pragma once

#include <memory>

#include "services/Exceptions.h"
#include "services/LobbyService.h"
#include "services/backend/BackendCall.h"

namespace services::backend {

// The lobby service on a services back end; calls act for the signed-in session.
class BackendLobbyService : public LobbyService {
public:
    BackendLobbyService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                        std::shared_ptr<SessionState> session, Clock clock);

    engine::Task<Lobby> CreateLobby(const std::string& name, int maxPlayers,
                                    const CreateLobbyOptions& options) override;
    engine::Task<Lobby> JoinLobbyByCode(const std::string& lobbyCode) override;
    engine::Task<Lobby> JoinLobbyById(const std::string& lobbyId) override;
    engine::Task<Lobby> QuickJoinLobby(const std::vector<QueryFilter>& filters) override;
    engine::Task<std::vector<Lobby>> QueryLobbies(const QueryLobbiesOptions& options) override;
    engine::Task<Lobby> UpdateLobby(const std::string& lobbyId, const UpdateLobbyOptions& options) override;
    engine::Task<Lobby> UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                     const UpdatePlayerOptions& options) override;
    engine::Task<void> SendHeartbeatPing(const std::string& lobbyId) override;
    engine::Task<void> RemovePlayer(const std::string& lobbyId, const std::string& playerId) override;
    engine::Task<void> DeleteLobby(const std::string& lobbyId) override;

private:
    // The template arguments tie this caller to the lobby group and its exception type, just as
    // the relay service pairs RelayOperations with RelayServiceException.
    SessionCaller<LobbyOperations, LobbyServiceException> call_;
};

}  // namespace services::backend
