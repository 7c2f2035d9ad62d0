#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/MessageKind.h"
#include "net/PeerTable.h"
#include "net/Transport.h"
#include "net/Wire.h"

namespace net {

class NetworkManager;
class SessionContext;

// Takes received payloads apart and hands each message to the part that handles its kind. The kind
// table decides, before any body is decoded, whether a message may travel this way, whether it may
// come from (or to) a peer not approved yet, and whether it waits while a client's receiving is
// paused. Everything dropped is reported as a rejection of the connection it came from.
class MessageRouter {
public:
    MessageRouter(NetworkManager& manager, SessionContext& session, PeerTable& peers);

    void Reset();
    // One transport payload from `connection`: its messages in order.
    void HandlePayload(ConnectionId connection, Channel channel, std::span<const uint8_t> payload);

    // Client: holds every message that depends on the scene until Resume.
    void Pause() { paused_ = true; }
    void Resume();
    bool paused() const { return paused_; }

private:
    struct HeldInbound {
        ConnectionId connection;
        Channel channel;
        uint8_t kind;
        std::vector<uint8_t> body;
    };

    // `info` is the kind's table entry (null for an unknown kind).
    void Dispatch(ConnectionId connection, const MessageKindInfo* info, uint8_t kind,
                  std::span<const uint8_t> body);
    bool DispatchServer(PeerTable::Peer& peer, MessageKind kind, Reader& reader,
                        std::span<const uint8_t> body);
    bool DispatchClient(MessageKind kind, Reader& reader, std::span<const uint8_t> body);
    bool OnApproved(Reader& reader);
    bool OnDisconnectReason(Reader& reader);

    NetworkManager& manager_;
    SessionContext& session_;
    PeerTable& peers_;
    bool paused_ = false;
    std::vector<HeldInbound> held_;
};

}  // namespace net
