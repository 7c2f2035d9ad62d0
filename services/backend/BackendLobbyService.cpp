/*
 * Turns each lobby request into one operation on the back end's lobby store, carried out on a
 * worker thread for the signed-in player. The methods pack their arguments into a closure and give
 * it to call_, which checks the sign-in, adds the token and the time, and returns the task. No
 * lobby is kept here, so a caller sees later changes only by asking again.
 */
#include "services/backend/BackendLobbyService.h"

namespace services::backend {

// The lambda captures nothing, which lets it convert to the plain function pointer StoreOf. It
// runs on the worker thread.
BackendLobbyService::BackendLobbyService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                                         std::shared_ptr<SessionState> session, Clock clock)
    : call_(app, std::move(backend), std::move(session), std::move(clock),
            [](ServicesBackend& backend) -> LobbyOperations& { return backend.lobbies(); },
            {LobbyServiceException(LobbyExceptionReason::Unauthorized, "Sign in before using lobbies."),
             LobbyServiceException(LobbyExceptionReason::NetworkError, "The lobby service is unavailable."),
             "Lobby"}) {}

engine::Task<Lobby> BackendLobbyService::CreateLobby(const std::string& name, int maxPlayers,
                                                     const CreateLobbyOptions& options) {
    // Captured by value, since the caller's arguments may be gone when the work runs. The token is
    // the one held at the time of the call, but `now` is read on the worker, so a wait in the
    // queue does not make it stale.
    return call_([name, maxPlayers, options](LobbyOperations& store, const std::string& token, double now) {
        return store.Create(token, name, maxPlayers, options, now);
    });
}

engine::Task<Lobby> BackendLobbyService::JoinLobbyByCode(const std::string& lobbyCode) {
    return call_([lobbyCode](LobbyOperations& store, const std::string& token, double now) {
        return store.JoinByCode(token, lobbyCode, now);
    });
}

engine::Task<Lobby> BackendLobbyService::JoinLobbyById(const std::string& lobbyId) {
    return call_([lobbyId](LobbyOperations& store, const std::string& token, double now) {
        return store.JoinById(token, lobbyId, now);
    });
}

engine::Task<Lobby> BackendLobbyService::QuickJoinLobby(const std::vector<QueryFilter>& filters) {
    return call_([filters](LobbyOperations& store, const std::string& token, double now) {
        return store.QuickJoin(token, filters, now);
    });
}

engine::Task<std::vector<Lobby>> BackendLobbyService::QueryLobbies(const QueryLobbiesOptions& options) {
    return call_([options](LobbyOperations& store, const std::string& token, double now) {
        return store.Query(token, options, now);
    });
}

engine::Task<Lobby> BackendLobbyService::UpdateLobby(const std::string& lobbyId,
                                                     const UpdateLobbyOptions& options) {
    return call_([lobbyId, options](LobbyOperations& store, const std::string& token, double now) {
        return store.Update(token, lobbyId, options, now);
    });
}

// The token names the caller and `playerId` the player to change. Both go to the store, which
// decides whether they may differ.
engine::Task<Lobby> BackendLobbyService::UpdatePlayer(const std::string& lobbyId, const std::string& playerId,
                                                      const UpdatePlayerOptions& options) {
    return call_([lobbyId, playerId, options](LobbyOperations& store, const std::string& token, double now) {
        return store.UpdatePlayer(token, lobbyId, playerId, options, now);
    });
}

// Sends a single ping; nothing here repeats it, so keeping up a heartbeat is the caller's job.
engine::Task<void> BackendLobbyService::SendHeartbeatPing(const std::string& lobbyId) {
    return call_([lobbyId](LobbyOperations& store, const std::string& token, double now) {
        store.Heartbeat(token, lobbyId, now);
    });
}

engine::Task<void> BackendLobbyService::RemovePlayer(const std::string& lobbyId,
                                                     const std::string& playerId) {
    return call_([lobbyId, playerId](LobbyOperations& store, const std::string& token, double now) {
        store.RemovePlayer(token, lobbyId, playerId, now);
    });
}

engine::Task<void> BackendLobbyService::DeleteLobby(const std::string& lobbyId) {
    // The work returns nothing, so the call yields a Task<void>. Only BackendUnavailable is
    // translated by call_; other exceptions from the store are not mapped.
    return call_([lobbyId](LobbyOperations& store, const std::string& token, double now) {
        store.Delete(token, lobbyId, now);
    });
}

}  // namespace services::backend
