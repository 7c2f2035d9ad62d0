/*
 * Offers the lobby operations as tasks by forwarding each one to LobbyStore. Every method wraps a
 * single store call in a lambda and hands it to call_, which supplies the store, the session token
 * and the time. The lambdas hold copies of the method arguments, so the caller's objects need not
 * outlive the call.
 */
#include "services/embedded/EmbeddedLobbyService.h"

#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/LobbyStore.h"

namespace services::embedded {

// Both exceptions have the same type, so swapping them would still compile but attach the wrong
// reason to a failure.
EmbeddedLobbyService::EmbeddedLobbyService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                           std::shared_ptr<SessionState> session, Clock clock)
    : call_(app, std::move(backend), std::move(session), std::move(clock),
            [](EmbeddedBackend& backend) -> LobbyStore& { return backend.lobbies(); },
            {LobbyServiceException(LobbyExceptionReason::Unauthorized, "Sign in before using lobbies."),
             LobbyServiceException(LobbyExceptionReason::NetworkError, "The lobby service is unavailable."),
             "Lobby"}) {}

engine::Task<Lobby> EmbeddedLobbyService::CreateLobby(const std::string& name, int maxPlayers,
                                                      const CreateLobbyOptions& options) {
    return call_([name, maxPlayers, options](LobbyStore& store, const std::string& token, double now) {
        return store.Create(token, name, maxPlayers, options, now);
    });
}

// The code here and the id in JoinLobbyById are both plain strings, so the compiler cannot catch
// one passed in place of the other.
engine::Task<Lobby> EmbeddedLobbyService::JoinLobbyByCode(const std::string& lobbyCode) {
    return call_([lobbyCode](LobbyStore& store, const std::string& token, double now) {
        return store.JoinByCode(token, lobbyCode, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::JoinLobbyById(const std::string& lobbyId) {
    return call_([lobbyId](LobbyStore& store, const std::string& token, double now) {
        return store.JoinById(token, lobbyId, now);
    });
}

// The caller names no lobby, just filters, and learns from the returned Lobby which one it got.
engine::Task<Lobby> EmbeddedLobbyService::QuickJoinLobby(const std::vector<QueryFilter>& filters) {
    return call_([filters](LobbyStore& store, const std::string& token, double now) {
        return store.QuickJoin(token, filters, now);
    });
}

engine::Task<std::vector<Lobby>> EmbeddedLobbyService::QueryLobbies(const QueryLobbiesOptions& options) {
    return call_([options](LobbyStore& store, const std::string& token, double now) {
        return store.Query(token, options, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::UpdateLobby(const std::string& lobbyId,
                                                      const UpdateLobbyOptions& options) {
    return call_([lobbyId, options](LobbyStore& store, const std::string& token, double now) {
        return store.Update(token, lobbyId, options, now);
    });
}

// The token identifies the caller and playerId the player to change, so the store receives both.
// lobbyId and playerId are both strings, so a swap in the forwarded call would go unnoticed by the
// compiler.
engine::Task<Lobby> EmbeddedLobbyService::UpdatePlayer(const std::string& lobbyId,
                                                       const std::string& playerId,
                                                       const UpdatePlayerOptions& options) {
    return call_([lobbyId, playerId, options](LobbyStore& store, const std::string& token, double now) {
        return store.UpdatePlayer(token, lobbyId, playerId, options, now);
    });
}

// Completes without a Lobby, so a caller that wants the current state has to ask for it
// separately.
engine::Task<void> EmbeddedLobbyService::SendHeartbeatPing(const std::string& lobbyId) {
    return call_([lobbyId](LobbyStore& store, const std::string& token, double now) {
        store.Heartbeat(token, lobbyId, now);
    });
}

// The player to remove comes from playerId and not from the session, so a player who wants to
// leave passes their own id.
engine::Task<void> EmbeddedLobbyService::RemovePlayer(const std::string& lobbyId,
                                                      const std::string& playerId) {
    return call_([lobbyId, playerId](LobbyStore& store, const std::string& token, double now) {
        store.RemovePlayer(token, lobbyId, playerId, now);
    });
}

engine::Task<void> EmbeddedLobbyService::DeleteLobby(const std::string& lobbyId) {
    return call_([lobbyId](LobbyStore& store, const std::string& token, double now) {
        store.Delete(token, lobbyId, now);
    });
}

}  // namespace services::embedded
