/*
 * Runs one local session on top of the networking manager and translates its notices into
 * onSessionStarted and onClientStopped. Wire makes the subscriptions once; StartHost and
 * StartClient call it first, so no notice of the new session is missed even before Start has run.
 * Failed starts and ended sessions both finish by raising onClientStopped, and stopNotices_ keeps
 * that to one raise per failed start. UpdateTransport raises the transport's limits as clients
 * join.
 */
#include "game/match/ConnectionManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/GameLife.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"
#include "net/NetworkManager.h"

engine::Ref<ConnectionManager>& ConnectionManager::Instance() {
    return engine::App::Current().Instance<ConnectionManager>();
}

void ConnectionManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ConnectionManager::Start() {
    Wire();
}

// Subscribes to the networking layer. Done at start, or at once when a session is started before
// this component's first frame (the menu may start hosting in the frame the object appears).
void ConnectionManager::Wire() {
    // Both Start and the two session starters come through here; without the flag each handler
    // would be added again and every notice handled twice.
    if (wired_) return;
    wired_ = true;
    net::NetworkManager* manager = GetComponent<net::NetworkManager>();
    if (!manager) manager = net::NetworkManager::Singleton();
    networkManager = manager;
    if (!manager) return;
    transport = manager->GetTransport();
    manager->OnServerStarted.Add(this, [this] { OnServerStarted(); });
    manager->OnClientConnectedCallback.Add(this, [this](uint64_t id) { OnClientConnected(id); });
    manager->OnClientDisconnectCallback.Add(this, [this](uint64_t id) { OnClientDisconnected(id); });
    manager->OnServerStopped.Add(this, [this](bool wasHost) { OnServerStopped(wasHost); });
    manager->OnClientStopped.Add(this, [this](bool wasHost) { OnClientStopped(wasHost); });
    manager->OnTransportFailure.Add(this, [this] { OnTransportFailure(); });
}

bool ConnectionManager::StartHost(bool autoLoadSceneOnStart) {
    Wire();
    if (SessionRuns()) return false;
    Utils::DebugLog("Starting Host");
    loadSceneOnStart = autoLoadSceneOnStart;
    // Taken before the start, so StartFailed can tell whether a client-stopped notice arrived
    // while StartHost was running.
    const int stopNotices = stopNotices_;
    UpdateTransport();  // the transport sizes its slots from the player limit when it starts
    net::NetworkManager* manager = networkManager.Get();
    if (manager && manager->StartHost()) return true;
    return StartFailed(stopNotices, "The game could not be hosted on this device!");
}

bool ConnectionManager::StartClient() {
    Wire();
    if (SessionRuns()) return false;
    Utils::DebugLog("Starting Client");
    const int stopNotices = stopNotices_;
    net::NetworkManager* manager = networkManager.Get();
    if (manager && manager->StartClient()) return true;
    return StartFailed(stopNotices, "Could not start connecting to the game!");
}

bool ConnectionManager::SessionRuns() const {
    const net::NetworkManager* manager = networkManager.Get();
    // A missing manager counts as no running session, so the start carries on and ends in
    // StartFailed.
    if (!manager || (!manager->IsServer() && !manager->IsClient())) return false;
    app().log().Warning("ConnectionManager: a session already runs; the new start is ignored");
    return true;
}

// Records the error first, so it is already set when listeners of onClientStopped react. If the
// counter still equals the caller's snapshot, say 2 and 2, no notice came and the event is raised
// here; if it went from 2 to 3, OnClientStopped has already raised it.
bool ConnectionManager::StartFailed(int stopNoticesBefore, const std::string& description) {
    GameLife::SetError("CONNECTION FAILED", description);
    // The way back to "Menu" is the one every ended session takes; a host that refused its own
    // client has been through it already.
    if (stopNotices_ == stopNoticesBefore) onClientStopped.Raise();
    return false;
}

void ConnectionManager::StopSession(bool manual) {
    // Must be set before Shutdown, because OnClientStopped reads it to decide whether the stop
    // counts as a lost connection.
    isSelfDisconnect = manual;
    if (net::NetworkManager* manager = networkManager.Get()) manager->Shutdown();
}

void ConnectionManager::OnServerStarted() {
    net::NetworkManager* manager = networkManager.Get();
    // A server without a local client gets no connect notice for itself, so its session starts
    // here. A host is also a client and raises the event from OnClientConnected, which avoids a
    // second raise.
    if (manager && !manager->IsClient()) OnSessionStarted();
    if (loadSceneOnStart)
        if (NetworkGameManager* game = NetworkGameManager::Instance().Get())
            game->LoadScene(LobbyHandler::CurrentSelectedLobbyMapScene());
}

void ConnectionManager::OnClientConnected(uint64_t clientId) {
    net::NetworkManager* manager = networkManager.Get();
    // Other clients joining a host also arrive here; the id check limits the session event to the
    // local client's own connection.
    if (manager && clientId == manager->LocalClientId()) OnSessionStarted();
    UpdateTransport();
}

void ConnectionManager::OnClientDisconnected(uint64_t clientId) {
    net::NetworkManager* manager = networkManager.Get();
    if (!manager) return;
    // An empty reason records nothing here; a refusal text such as the one ApprovalCheck sets is
    // meant to reach the error screen this way.
    if (!manager->DisconnectReason().empty())
        GameLife::SetError("CONNECTION LOST", manager->DisconnectReason());
    if (clientId != manager->LocalClientId()) UpdateTransport();
}

void ConnectionManager::OnClientStopped(bool wasHost) {
    ++stopNotices_;
    // A host's stop and a deliberate stop record no error, but the event below is still raised for
    // them.
    if (!wasHost && !isSelfDisconnect)
        GameLife::SetError("CONNECTION LOST",
                           "Either the server host left the game or the connection has lost!");
    onClientStopped.Raise();
}

void ConnectionManager::OnServerStopped(bool wasHost) {
    Utils::DebugLog(std::string("Server stopped ") + (wasHost ? "True" : "False"));
}

void ConnectionManager::OnTransportFailure() {
    Utils::DebugLog("TRANSPORT FAILURE");
    if (NetworkGameManager* game = NetworkGameManager::Instance().Get()) game->ForceShutDown();
}

// Reads the current settings, adjusts them and writes them back, so other fields keep their
// values. With 4 clients the queue needs at least 32 * 4 = 128 and the payload at least 360 * 4 +
// 3600 = 5040; larger values already set are kept. The player limit simply follows maxPlayers,
// with 1 as its lowest value.
void ConnectionManager::UpdateTransport() {
    net::NetworkManager* manager = networkManager.Get();
    if (!manager) return;
    const size_t n = manager->ConnectedClientsIds().size();
    net::TransportSettings settings = manager->transportSettings();
    // Both limits only ever grow: a departure must not shrink what a running session relies on.
    settings.maxQueueSize = std::max(settings.maxQueueSize, 32 * n);
    settings.maxPayloadSize = std::max(settings.maxPayloadSize, 360 * n + 3600);
    settings.maxPlayers = size_t(std::max(maxPlayers, 1));
    manager->SetTransportSettings(settings);
}
