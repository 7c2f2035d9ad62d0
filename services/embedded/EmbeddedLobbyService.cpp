#include "services/embedded/EmbeddedLobbyService.h"

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/LobbyStore.h"

namespace services::embedded {

EmbeddedLobbyService::EmbeddedLobbyService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                           std::shared_ptr<SessionState> session, Clock clock)
    : app_(app), backend_(std::move(backend)), session_(std::move(session)), clock_(std::move(clock)) {}

template <class Work>
auto EmbeddedLobbyService::Call(Work work) {
    using R = std::invoke_result_t<Work&, LobbyStore&, const std::string&, double>;
    if (!session_->signedIn)
        return engine::Task<R>::FromException(std::make_exception_ptr(
            LobbyServiceException(LobbyExceptionReason::Unauthorized, "Sign in before using lobbies.")));
    engine::Log* log = &app_.log();
    return RunOnBackend(
        app_,
        [backend = backend_, clock = clock_, token = session_->token, work]() mutable {
            return work(backend->lobbies(), token, clock());
        },
        [log](const DatabaseError& e) {
            log->Warning(std::string("Lobby service unavailable: ") + e.what());
            throw LobbyServiceException(LobbyExceptionReason::NetworkError,
                                        "The lobby service is unavailable.");
        });
}

engine::Task<Lobby> EmbeddedLobbyService::CreateLobby(const std::string& name, int maxPlayers,
                                                      const CreateLobbyOptions& options) {
    return Call([name, maxPlayers, options](LobbyStore& store, const std::string& token, double now) {
        return store.Create(token, name, maxPlayers, options, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::JoinLobbyByCode(const std::string& lobbyCode) {
    return Call([lobbyCode](LobbyStore& store, const std::string& token, double now) {
        return store.JoinByCode(token, lobbyCode, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::JoinLobbyById(const std::string& lobbyId) {
    return Call([lobbyId](LobbyStore& store, const std::string& token, double now) {
        return store.JoinById(token, lobbyId, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::QuickJoinLobby(const std::vector<QueryFilter>& filters) {
    return Call([filters](LobbyStore& store, const std::string& token, double now) {
        return store.QuickJoin(token, filters, now);
    });
}

engine::Task<std::vector<Lobby>> EmbeddedLobbyService::QueryLobbies(const QueryLobbiesOptions& options) {
    return Call([options](LobbyStore& store, const std::string& token, double now) {
        return store.Query(token, options, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::UpdateLobby(const std::string& lobbyId,
                                                      const UpdateLobbyOptions& options) {
    return Call([lobbyId, options](LobbyStore& store, const std::string& token, double now) {
        return store.Update(token, lobbyId, options, now);
    });
}

engine::Task<Lobby> EmbeddedLobbyService::UpdatePlayer(const std::string& lobbyId,
                                                       const std::string& playerId,
                                                       const UpdatePlayerOptions& options) {
    return Call([lobbyId, playerId, options](LobbyStore& store, const std::string& token, double now) {
        return store.UpdatePlayer(token, lobbyId, playerId, options, now);
    });
}

engine::Task<void> EmbeddedLobbyService::SendHeartbeatPing(const std::string& lobbyId) {
    return Call([lobbyId](LobbyStore& store, const std::string& token, double now) {
        store.Heartbeat(token, lobbyId, now);
    });
}

engine::Task<void> EmbeddedLobbyService::RemovePlayer(const std::string& lobbyId,
                                                      const std::string& playerId) {
    return Call([lobbyId, playerId](LobbyStore& store, const std::string& token, double now) {
        store.RemovePlayer(token, lobbyId, playerId, now);
    });
}

engine::Task<void> EmbeddedLobbyService::DeleteLobby(const std::string& lobbyId) {
    return Call([lobbyId](LobbyStore& store, const std::string& token, double now) {
        store.Delete(token, lobbyId, now);
    });
}

}  // namespace services::embedded
