#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace net {

// Transport-level handle of a remote peer. It is not a client id: the network manager maps
// connections to client ids. 0 is never a valid connection.
using ConnectionId = uint32_t;

// Delivery class of a message. Reliable: in order, no loss, large payloads fragmented.
// Unreliable: may be dropped or reordered.
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

enum class TransportEventType {
    Connected,         // a peer connected (server: a client; client: the server)
    Disconnected,      // a peer closed, timed out, or a connect attempt failed
    Data,              // a message arrived on `channel`
    TransportFailure,  // the transport itself failed (start-up, bind, refused send)
};

struct TransportEvent {
    TransportEventType type = TransportEventType::Data;
    ConnectionId connection = 0;
    Channel channel = Channel::Reliable;
    std::vector<uint8_t> payload;  // for Data
};

struct TransportSettings {
    size_t maxPayloadSize = 64 * 1024;  // bytes; a larger Send is refused
    size_t maxQueueSize = 4096;         // packets waiting to go out or to be polled
    double connectTimeout = 10.0;       // seconds until a connect attempt ends in Disconnected
    double disconnectTimeout = 10.0;    // seconds of silence until a peer counts as gone
    // Players a session admits, the host's own included. A transport with a fixed number of
    // connection slots (ENet) sizes them from it when it starts listening.
    size_t maxPlayers = 16;
    // Connections a server keeps open from one network address at once, where the transport sees
    // addresses (ENet); further connects from it are ignored, so one machine cannot take every slot.
    size_t maxConnectionsPerAddress = 4;
};

// A message transport between one server and its clients. All methods are called from one thread
// (the App's main thread); none of them throws or blocks.
//
// Refused sends: a Send larger than maxPayloadSize, or beyond maxQueueSize messages queued for one
// connection since the last Flush, sends nothing; the refusal is logged as an error and a
// TransportFailure event naming the connection is queued for Poll. The connection stays open.
// A Send to a connection that is not open (unknown, still connecting, or just closed) is dropped
// without an event: the peer may have left in this very frame.
//
// Every connection that was reported Connected is later reported Disconnected exactly once, except
// after a local Shutdown (which reports nothing). A client's failed connect attempt is reported as
// Disconnected on ServerConnectionId().
class Transport {
public:
    virtual ~Transport() = default;

    // Starts listening; false on failure (a TransportFailure event is queued as well).
    virtual bool StartServer() = 0;
    // Begins connecting; a Connected or Disconnected event follows. False if it could not even start
    // (a TransportFailure event is queued as well).
    virtual bool StartClient() = 0;
    // Queues a message for a connection; it goes out at the next Flush.
    virtual void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> payload) = 0;
    // Pushes queued packets out; called once per frame.
    virtual void Flush() = 0;
    // Next received event; false when none is waiting. Never blocks.
    virtual bool Poll(TransportEvent& out) = 0;
    // Server: drops a client after flushing what is queued to it; a Disconnected event for it follows
    // here too. Unknown connections are a no-op.
    virtual void DisconnectRemote(ConnectionId connection) = 0;
    // Closes every connection; queued, unsent messages and unpolled events are discarded; peers see
    // the close promptly. Idempotent. The transport may be started again afterwards.
    virtual void Shutdown() = 0;
    // On a client: the handle of the server connection, valid from StartClient until Shutdown
    // (0 otherwise).
    virtual ConnectionId ServerConnectionId() const = 0;
    // Changes queue capacity, maximum payload and time-outs; may be called while running.
    virtual void SetSettings(const TransportSettings& settings) = 0;
    // Transport clock in seconds, used for time-outs.
    virtual double Now() const = 0;
};

}  // namespace net
