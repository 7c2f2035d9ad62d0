/*
 * Hooks the host's admission rule into the networking layer while the component is enabled.
 * OnEnable finds the manager, stores it and installs a callback that forwards to ApprovalCheck;
 * OnDisable clears that callback on the stored manager. ApprovalCheck fills in the response by
 * comparing the connected client count with the limit held by ConnectionManager.
 */
#include "game/match/ConnectionApprovalHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"
#include "game/match/ConnectionManager.h"
#include "net/NetworkManager.h"

engine::Ref<ConnectionApprovalHandler>& ConnectionApprovalHandler::Instance() {
    return engine::App::Current().Instance<ConnectionApprovalHandler>();
}

void ConnectionApprovalHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ConnectionApprovalHandler::OnEnable() {
    net::NetworkManager* manager = GetComponent<net::NetworkManager>();
    if (!manager) manager = net::NetworkManager::Singleton();
    networkManager = manager;
    if (!manager) return;
    // The callback captures this, so it must be cleared before the component goes away.
    manager->ConnectionApprovalCallback.Set(
        this, [this](const net::ConnectionApprovalRequest& request,
                     net::ConnectionApprovalResponse& response) { ApprovalCheck(request, response); });
}

void ConnectionApprovalHandler::OnDisable() {
    if (net::NetworkManager* manager = networkManager.Get()) manager->ConnectionApprovalCallback.Clear();
}

void ConnectionApprovalHandler::ApprovalCheck(const net::ConnectionApprovalRequest&,
                                              net::ConnectionApprovalResponse& response) {
    response.Approved = true;
    response.CreatePlayerObject = false;  // the match manager spawns characters itself
    response.Pending = false;
    net::NetworkManager* manager = networkManager.Get();
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    // Without a ConnectionManager the limit is 0, and any count reaches it, so the request is
    // refused.
    const int maxPlayers = connection ? connection->maxPlayers : 0;
    if (manager && static_cast<int>(manager->ConnectedClientsIds().size()) >= maxPlayers) {
        response.Approved = false;
        response.Reason = "Server is full!";
    }
}
