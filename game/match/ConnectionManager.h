#pragma once

#include <cstdint>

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

    void StartHost(bool autoLoadSceneOnStart);
    void StartClient();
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

    bool wired_ = false;
};
