#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/MessageKind.h"
#include "net/NetTypes.h"
#include "net/Transport.h"
#include "net/Wire.h"

namespace engine {
class Log;
class Scene;
}  // namespace engine

namespace net {

class PeerTable;

// What a client knows of its session; the network manager's getters read it, the message routing
// writes it.
struct ClientSessionState {
    bool approved = false;  // the server accepted this client
    ClientId localClientId = 0;
    std::string disconnectReason;
    std::vector<ClientId> connectedClientsIds;  // on the server: every approved client
};

// The networking layer's own plumbing, kept off the game-facing NetworkManager: raw sends, scratch
// writers, frame hooks, receive pausing and the accounting of rejected peer input. The manager
// implements it and hands it to its parts (spawning, remote calls, scene loading, routing, peers);
// game code never needs it.
class SessionContext {
public:
    // ---- sending ----
    // Queues a message for a connection, a client or the server (dropped with an error when it
    // exceeds the maximum payload); sent at the end of the frame.
    virtual void SendToConnection(ConnectionId connection, Channel channel, MessageKind kind,
                                  std::span<const uint8_t> body) = 0;
    virtual void SendToClient(ClientId clientId, Channel channel, MessageKind kind,
                              std::span<const uint8_t> body) = 0;
    virtual void SendToServer(Channel channel, MessageKind kind, std::span<const uint8_t> body) = 0;
    // Server: frames `body` once and queues the same bytes for every synchronised client for which
    // keep(clientId) is true (the host's own client excluded).
    template <class Keep>
    void SendToSynchronizedClients(Channel channel, MessageKind kind, std::span<const uint8_t> body,
                                   Keep&& keep);
    // Server: queues one message for every synchronised client but `except` (0: none), the host's
    // own client excluded; it is framed and copied once for all of them.
    virtual void SendToSynchronizedClientsExcept(Channel channel, MessageKind kind,
                                                 std::span<const uint8_t> body, ClientId except) = 0;
    // The framed form of one message (length, kind, body) in a buffer reused by the next call, and
    // the queueing of such bytes as they are.
    virtual std::span<const uint8_t> Frame(MessageKind kind, std::span<const uint8_t> body) = 0;
    virtual void SendFramed(ConnectionId connection, Channel channel, std::span<const uint8_t> framed) = 0;
    // Writes a message straight into a connection's outgoing batch: OpenMessage returns the buffer to
    // append the body to (null when nothing can be sent now), CloseMessage queues it and returns its
    // framed bytes (empty, with an error logged, when it exceeds the maximum payload). Nothing else
    // may be sent in between.
    virtual std::vector<uint8_t>* OpenMessage(ConnectionId connection, Channel channel, MessageKind kind) = 0;
    virtual std::span<const uint8_t> CloseMessage() = 0;
    // Client: the connection to the server (0 when there is none).
    virtual ConnectionId ServerConnection() const = 0;
    // A reusable writer for composing one message body (valid until the next call).
    virtual Writer& Scratch() = 0;
    // A second one for the part a message wraps (a value's change); `clear` false keeps its content.
    virtual Writer& ChangeScratch(bool clear = true) = 0;

    // ---- peers ----
    virtual const PeerTable& Peers() const = 0;
    // Server: clients that have received their initial synchronisation, so that they get every
    // further message (in connection order, the host's own client excluded); fn(clientId) or
    // fn(clientId, connection).
    template <class F>
    void ForEachSynchronizedClient(F&& fn) const;
    virtual ClientSessionState& ClientState() = 0;

    // ---- clock and diagnostics ----
    virtual double LocalTime() const = 0;  // this App's unscaled clock, seconds
    virtual engine::Log& log() const = 0;

    // ---- frame hooks, called by NetworkSystem ----
    virtual void OnBeginFrame() = 0;
    virtual void OnLateFrame() = 0;
    virtual void OnEndFrame() = 0;
    virtual void OnSceneUnloading(engine::Scene& scene) = 0;
    virtual void OnSceneLoaded(engine::Scene& scene) = 0;

    // ---- receiving ----
    // Client: stops processing received messages until ResumeReceiving (while a scene loads).
    virtual void PauseReceiving() = 0;
    virtual void ResumeReceiving() = 0;
    // Client: the initial synchronisation is applied: tells the server, then raises the own
    // client-connected notice.
    virtual void CompleteSynchronization() = 0;
    // Server: a client's initial synchronisation was applied there.
    virtual void OnClientSynchronized(ClientId clientId) = 0;

    // Peer input that was dropped: `sender` is the client it came from (on a client: the server).
    // Rejections are counted per connection: the first is described, later ones are summarised at a
    // bounded rate, and a server drops a connection past a threshold. `describe()` (what was rejected
    // and why) is only built when a line is written, so a flood costs a counter increment a message.
    template <class Describe>
    void Reject(ClientId sender, Describe&& describe) {
        RejectConnection(InputConnectionOf(sender), std::forward<Describe>(describe));
    }
    template <class Describe>
    void RejectConnection(ConnectionId connection, Describe&& describe) {
        if (CountRejection(connection)) DescribeRejection(connection, std::string(describe()));
    }

protected:
    ~SessionContext() = default;

    // The connection whose input came from `sender` (0 when it is none, such as the host's own).
    virtual ConnectionId InputConnectionOf(ClientId sender) const = 0;
    // Counts one rejection; true when it should be described in the log now.
    virtual bool CountRejection(ConnectionId connection) = 0;
    virtual void DescribeRejection(ConnectionId connection, std::string text) = 0;
};

}  // namespace net

#include "net/PeerTable.h"

template <class F>
void net::SessionContext::ForEachSynchronizedClient(F&& fn) const {
    Peers().ForEachSynchronized(std::forward<F>(fn));
}

template <class Keep>
void net::SessionContext::SendToSynchronizedClients(Channel channel, MessageKind kind,
                                                    std::span<const uint8_t> body, Keep&& keep) {
    std::span<const uint8_t> framed;
    Peers().ForEachSynchronized([&](ClientId client, ConnectionId connection) {
        if (!keep(client)) return;
        if (framed.empty()) framed = Frame(kind, body);
        SendFramed(connection, channel, framed);
    });
}
