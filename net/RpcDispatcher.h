#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/NetTypes.h"
#include "net/RpcTable.h"
#include "net/Wire.h"

namespace net {

class NetworkBehaviour;
class NetworkManager;
class SessionContext;

// Routing and delivery of remote calls. A client sends every call to the server, which runs it when
// it is a target and forwards it to the other targets with the original sender's id; the server sends
// directly. The sender is checked once, centrally, against the call's declaration on every receiver:
// the server takes the sender from the connection (never from the message), clients trust only the
// server's word. A call whose targets include the caller runs there synchronously, inside the send.
//
// Wire forms (after the RemoteCall kind byte):
//   client -> server: objectId, behaviourIndex, callId, [count, ids: SpecifiedInParams only], args
//   server -> client: objectId, behaviourIndex, callId, senderId, args
class RpcDispatcher {
public:
    RpcDispatcher(NetworkManager& manager, SessionContext& session) : manager_(manager), session_(session) {}

    // Sending side (used by NetworkBehaviour::RpcSendOrRun).
    Writer* Begin(NetworkBehaviour& behaviour, const RpcDecl& decl);
    bool Route(NetworkBehaviour& behaviour, const RpcDecl& decl, const RpcParams* params, RpcParams& local);

    // A received call; false for a malformed message.
    bool OnRemoteCall(ClientId sender, std::span<const uint8_t> body);

    // Calls delivered and refused since the session started (diagnostics, tests).
    uint64_t delivered() const { return delivered_; }
    uint64_t refused() const { return refused_; }

private:
    bool SenderAllowed(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender) const;
    bool Deliver(NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender,
                 std::span<const uint8_t> args);
    // Server: whether `client` is among the call's targets.
    bool IsTarget(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId client, ClientId sender,
                  std::span<const ClientId> specified) const;
    void SendToClients(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender,
                       std::span<const ClientId> specified, std::span<const uint8_t> args);

    NetworkManager& manager_;
    SessionContext& session_;
    Writer args_;
    Writer message_;
    std::vector<ClientId> specified_;
    uint64_t delivered_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace net
