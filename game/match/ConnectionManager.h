#pragma once

#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace net {
class NetworkManager;
class Transport;
}  // namespace net

// Starts and stops the local session as host or client, turns the networking layer's notices into
// the session's two events, grows the transport's limits with the number of clients, and records
// the error that ends a session. Lives on the networking manager object for one session.
class ConnectionManager : public engine::Behaviour {
public:
    static engine::Ref<ConnectionManager>& Instance();

    engine::Ref<net::NetworkManager> networkManager;
    net::Transport* transport = nullptr;  // owned by networkManager, which outlives this reference
    engine::Event<> onClientStopped;
    engine::Event<> onSessionStarted;
    bool isSelfDisconnect = false;
    bool loadSceneOnStart = false;
    int32_t maxPlayers = 4;

    // Each returns whether the networking layer started. A start that fails takes the player back
    // to "Menu" with the error "CONNECTION FAILED" recorded for the error screen; a start while a
    // session runs is refused and leaves that session alone.
    [[nodiscard]] bool StartHost(bool autoLoadSceneOnStart);
    [[nodiscard]] bool StartClient();
    void StopSession(bool manual);
    void UpdateTransport();
    void OnSessionStarted() { onSessionStarted.Raise(); }

    void Awake() override;
    void Start() override;

private:
    void Wire();
    void OnServerStarted();
    void OnClientConnected(uint64_t clientId);
    void OnClientDisconnected(uint64_t clientId);
    void OnClientStopped(bool wasHost);
    void OnServerStopped(bool wasHost);
    void OnTransportFailure();
    bool SessionRuns() const;
    bool StartFailed(int stopNoticesBefore, const std::string& description);

    bool wired_ = false;
    int stopNotices_ = 0;  // client-stopped notices so far: a failed start may have raised one
};
