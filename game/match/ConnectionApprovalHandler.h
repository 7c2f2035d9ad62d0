#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace net {
class NetworkManager;
struct ConnectionApprovalRequest;
struct ConnectionApprovalResponse;
}  // namespace net

// The host's admission rule: every connection is approved until the connected clients, the host's
// own included, number the session's player limit; then it is refused with "Server is full!".
class ConnectionApprovalHandler : public engine::Behaviour {
public:
    static engine::Ref<ConnectionApprovalHandler>& Instance();

    engine::Ref<net::NetworkManager> networkManager;

    void ApprovalCheck(const net::ConnectionApprovalRequest& request,
                       net::ConnectionApprovalResponse& response);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
