#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/RelayProtocol.h"
#include "net/Transport.h"

// ENet's types, kept out of this header so its users need not include <enet/enet.h>.
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace engine {
class Log;
}

namespace net {

// Where a relay allocation says to connect (client) or listen (host). Without `bindThroughRelay`
// the endpoint is the host's own: the host listens on it and clients connect to it directly. With
// it the endpoint is a relay's, and both sides bind there with the allocation's id and key first.
struct RelayServerData {
    std::string host;  // numeric IPv4 address
    uint16_t port = 0;
    std::vector<uint8_t> allocationId;  // 36 ASCII characters when binding through a relay
    std::vector<uint8_t> key;           // 64 bytes when binding through a relay; never logged
    std::vector<uint8_t> connectionData;
    std::vector<uint8_t> hostConnectionData;
    bool isHost = false;
    std::string connectionType;  // "dtls" or "udp"; both travel as plain UDP here
    bool bindThroughRelay = false;
};

// Direct endpoint settings.
struct EnetConnectionData {
    std::string address = "127.0.0.1";      // client: the server's numeric IPv4 address (or "localhost")
    uint16_t port = 7777;                   // client: the server's port; server: the port to bind (0: any)
    std::string listenAddress = "0.0.0.0";  // server: the local address to bind
};

// A Transport over UDP through ENet, with one reliable and one unreliable channel. Reliable payloads
// larger than a datagram are fragmented and reassembled by ENet. Everything runs on the calling
// thread: Poll services the host without waiting, Flush sends what is queued.
//
// Failures: a host that cannot be created (ENet start-up, bind) or a malformed address makes
// StartServer/StartClient return false and queues a TransportFailure event. A connect that gets no
// answer ends in Disconnected after connectTimeout; a peer silent for disconnectTimeout is reported
// Disconnected. A server has maxPlayers + kSpareSlots connection slots, at most
// maxConnectionsPerAddress of them taken from one IPv4 address. maxPayloadSize also bounds what a peer may
// send us, so both sides must raise it: a reliable message above the receiver's limit cannot be delivered and
// the connection times out.
//
// Relay data: "dtls" is accepted, but the traffic is plain UDP. When it binds through the relay, a
// host listens on an ephemeral port of the direct listen address and sends its bind to the relay
// from that socket every 0.25 s until the relay acks it, then every 5 s to stay bound while idle; it
// takes as many connections from the relay's address as it has slots (every client arrives from
// there). A client sends its bind, connects to the relay and resends the bind until acked.
class EnetTransport : public Transport {
public:
    // `log` receives diagnostics; when null, the current App's log is used if there is one.
    explicit EnetTransport(engine::Log* log = nullptr);
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // Direct endpoints; clears relay data. Takes effect at the next Start.
    void SetConnectionData(const EnetConnectionData& data);
    const EnetConnectionData& connectionData() const { return direct_; }
    // Relay endpoint; used instead of the direct endpoints until SetConnectionData is called.
    void SetRelayServerData(const RelayServerData& data);
    // Connection slots of a server beyond the player limit: room for joiners that are refused (they
    // hold a slot until their reason is out) and for connections that are about to be dropped.
    static constexpr size_t kSpareSlots = 4;

    // The UDP port this transport's socket is bound to (useful with port 0): a server's listening
    // port, a client's own ephemeral one; 0 when not running.
    uint16_t BoundPort() const;
    // Where an open connection's datagrams come from, as "a.b.c.d:port"; empty for unknown ones.
    std::string RemoteAddress(ConnectionId connection) const;
    const TransportSettings& Settings() const { return settings_; }

    bool StartServer() override;
    bool StartClient() override;
    void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> payload) override;
    void Flush() override;
    bool Poll(TransportEvent& out) override;
    void DisconnectRemote(ConnectionId connection) override;
    void Shutdown() override;
    ConnectionId ServerConnectionId() const override { return serverConnection_; }
    void SetSettings(const TransportSettings& settings) override;
    double Now() const override;

    // Open connections.
    size_t ConnectionCount() const;

private:
    // One connection; ENet's peer points back at it through its user data, so an event finds its
    // connection without a look-up. A forgotten connection keeps its slot with a null `peer`.
    struct Peer {
        ConnectionId id = 0;
        _ENetPeer* peer = nullptr;
        bool connected = false;
        bool closing = false;  // DisconnectRemote called: no more sends
        double connectDeadline = 0;
        size_t queued = 0;  // messages since the last Flush
    };

    // Binding to a relay: where the bind goes, the datagram itself and the ack that answers it.
    struct RelayBinding {
        uint32_t relayHost = 0;  // network byte order, as ENet keeps it
        uint16_t relayPort = 0;
        relayprotocol::BindDatagram bind{};
        relayprotocol::AckDatagram ack{};
        bool acked = false;
        double nextSend = 0;
    };

    // The endpoint to listen on or connect to: the relay's when relay data is set, else the direct one.
    bool ResolveEndpoint(std::string directAddress, std::string& address, uint16_t& port);
    // Prepares relayBinding_ from the relay data; false (and a failure) when its id or key is unusable.
    bool PrepareRelayBinding();
    void SendRelayBindIfDue();
    // ENet's receive hook: takes the relay's own datagrams out before ENet parses them.
    static int InterceptRelayDatagram(_ENetHost* host, _ENetEvent* event);
    bool CreateHost(bool server, const std::string& address, uint16_t port);
    void ApplyLimits();
    void ApplyPeerTimeout(_ENetPeer* peer, double seconds);
    ConnectionId Track(_ENetPeer* peer, bool connected);
    ConnectionId IdOf(_ENetPeer* peer) const;
    Peer* Find(ConnectionId id);
    void Forget(ConnectionId id);
    void CheckConnectTimeouts();
    void Fail(ConnectionId connection, const std::string& message);
    void QueueEvent(TransportEventType type, ConnectionId connection);
    engine::Log* LogTarget() const;

    engine::Log* log_;
    bool enetReady_ = false;
    EnetConnectionData direct_;
    std::optional<RelayServerData> relay_;
    std::optional<RelayBinding> relayBinding_;  // while running through a relay
    TransportSettings settings_;
    _ENetHost* host_ = nullptr;
    bool isServer_ = false;
    ConnectionId nextConnection_ = 1;
    ConnectionId serverConnection_ = 0;
    // Connection `id` is peers_[id - firstId_]: ids are handed out in order, so a send finds its
    // connection by index. Forgotten slots at the front are dropped, so the deque spans only from the
    // oldest open connection to the newest (its elements stay in place as it grows and shrinks at
    // the ends, which the ENet peers' back pointers rely on).
    std::deque<Peer> peers_;
    ConnectionId firstId_ = 1;
    std::deque<TransportEvent> events_;  // failures and time-outs found outside ENet's own events
    std::chrono::steady_clock::time_point epoch_;
};

}  // namespace net
