#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/NetTypes.h"
#include "net/RpcTable.h"
#include "net/Transport.h"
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
// A call is written straight into the outgoing batch of its first target; the other targets get a
// copy of the same framed bytes.
//
// Wire forms (after the RemoteCall kind byte); callId is the call's position in its class's table:
//   client -> server: objectId, behaviourIndex, callId, [count, ids: SpecifiedInParams only], args
//   server -> client: objectId, behaviourIndex, callId * 2 + forwarded, [senderId: forwarded only],
//                     args (a call the server sends itself carries no sender id)
class RpcDispatcher {
public:
    RpcDispatcher(NetworkManager& manager, SessionContext& session) : manager_(manager), session_(session) {}

    // Sending side (used by NetworkBehaviour::RpcSendOrRun): Begin checks the call may be sent, opens
    // its message and returns the writer for its parameters (null when refused); Route queues it and
    // tells whether the call runs here too.
    Writer* Begin(NetworkBehaviour& behaviour, const RpcDecl& decl, const RpcParams* params);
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
    // Server: forwards a client's call to the other targets.
    void Forward(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender,
                 std::span<const ClientId> specified, std::span<const uint8_t> args);
    // Client: whether the call goes to the server, and whether it runs here.
    struct ClientRoute {
        bool send = true;
        bool runHere = false;
    };
    ClientRoute RouteFromClient(const NetworkBehaviour& behaviour, const RpcDecl& decl,
                                std::span<const ClientId> specified) const;

    NetworkManager& manager_;
    SessionContext& session_;
    Writer args_;                        // parameters of a call that goes nowhere (it only runs here)
    Writer batch_;                       // writes into the batch of the open call's first target
    Writer message_;                     // a forwarded call
    std::vector<ConnectionId> targets_;  // of the call being sent
    bool open_ = false;
    std::vector<ClientId> specified_;
    uint64_t delivered_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace net
