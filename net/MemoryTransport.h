#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/Transport.h"

namespace engine {
class Log;
}

namespace net {

class MemoryTransport;

// Conditions of one direction of a link between two endpoints of a MemoryNetwork.
struct LinkConditions {
    double latency = 0;          // seconds from Flush to arrival, every packet
    double lossProbability = 0;  // 0..1, unreliable packets only
    // Unreliable packets get an extra random delay in [0, reorderJitter) seconds, so they can overtake
    // each other (and reliable traffic). Reliable packets are never reordered.
    double reorderJitter = 0;
};

// An in-process network for tests: servers register under an address text, clients connect to an
// address, and packets travel on the network's own stepped clock, so delivery is deterministic for a
// given seed. Owned by the test harness; it must outlive every MemoryTransport attached to it.
// Single-threaded.
class MemoryNetwork {
public:
    explicit MemoryNetwork(uint64_t seed = 1);
    ~MemoryNetwork();
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    // Network clock in seconds; starts at 0.
    double Now() const { return now_; }
    // Moves the clock forward and delivers every packet that is due. Negative steps are ignored.
    void Advance(double seconds);
    void SetTime(double seconds);

    // Conditions for links with no SetLink entry.
    void SetDefaultLink(const LinkConditions& conditions);
    // Conditions from endpoint `from` to endpoint `to` (one direction). An endpoint's name is its
    // listen address for a server and its local name for a client.
    void SetLink(std::string_view from, std::string_view to, const LinkConditions& conditions);
    // Restarts the loss and reordering draws.
    void Seed(uint64_t seed) { random_.seed(seed); }

    // Packets sent and not yet delivered.
    size_t InFlight() const { return inFlight_.size(); }

private:
    friend class MemoryTransport;

    enum class PacketKind : uint8_t { ConnectRequest, ConnectAccept, Data, Close };

    struct Packet {
        double deliverAt = 0;
        uint64_t order = 0;  // breaks ties so equal times keep send order
        uint32_t toEndpoint = 0;
        uint32_t fromEndpoint = 0;
        ConnectionId toConnection = 0;    // ConnectAccept: the client's connection
        ConnectionId fromConnection = 0;  // the sender's handle; the receiver finds its side by it
        PacketKind kind = PacketKind::Data;
        Channel channel = Channel::Reliable;
        std::vector<uint8_t> payload;  // Data only
    };
    struct LaterFirst {
        bool operator()(const Packet& a, const Packet& b) const {
            return a.deliverAt != b.deliverAt ? a.deliverAt > b.deliverAt : a.order > b.order;
        }
    };

    uint32_t Attach(MemoryTransport* transport);
    void Detach(uint32_t endpoint);
    bool Listen(const std::string& address, uint32_t endpoint);
    void StopListening(const std::string& address, uint32_t endpoint);
    MemoryTransport* Listener(std::string_view address) const;
    const LinkConditions& Conditions(const std::string& from, const std::string& to) const;
    uint64_t LinkVersion() const { return linkVersion_; }
    double Draw();  // uniform in [0, 1)
    void Post(Packet packet);
    void DeliverDue();
    std::vector<uint8_t> AcquireBuffer();
    void ReleaseBuffer(std::vector<uint8_t>&& buffer);

    double now_ = 0;
    uint64_t nextOrder_ = 0;
    std::vector<Packet> inFlight_;             // a heap ordered by LaterFirst
    std::vector<MemoryTransport*> endpoints_;  // index = endpoint id - 1; null once detached
    std::unordered_map<std::string, uint32_t> listeners_;
    LinkConditions defaultLink_;
    std::map<std::pair<std::string, std::string>, LinkConditions, std::less<>> links_;
    uint64_t linkVersion_ = 1;
    std::mt19937_64 random_;
    std::vector<std::vector<uint8_t>> spareBuffers_;
    bool delivering_ = false;
};

// A Transport over a MemoryNetwork. The server listens on `address`; a client connects to it and is
// known on the network by `localName` (generated when empty). A connect to an address with no
// listener ends in Disconnected after connectTimeout of network time. A closing side's peers see
// Disconnected after the link latency, behind everything sent before the close. Messages to a
// connection that is not open are dropped without an event (the peer may just have left).
class MemoryTransport : public Transport {
public:
    // `network` must outlive the transport. `log` receives diagnostics; when null, the current
    // App's log is used if there is one.
    MemoryTransport(MemoryNetwork& network, std::string address = "host", std::string localName = {},
                    engine::Log* log = nullptr);
    ~MemoryTransport() override;
    MemoryTransport(const MemoryTransport&) = delete;
    MemoryTransport& operator=(const MemoryTransport&) = delete;

    // Address to listen on or connect to; takes effect at the next Start.
    void SetAddress(std::string address) { address_ = std::move(address); }
    const std::string& Address() const { return address_; }
    const std::string& LocalName() const { return localName_; }
    const TransportSettings& Settings() const { return settings_; }

    bool StartServer() override;
    bool StartClient() override;
    void Send(ConnectionId connection, Channel channel, std::span<const uint8_t> payload) override;
    void Flush() override;
    bool Poll(TransportEvent& out) override;
    void DisconnectRemote(ConnectionId connection) override;
    void Shutdown() override;
    ConnectionId ServerConnectionId() const override { return serverConnection_; }
    void SetSettings(const TransportSettings& settings) override { settings_ = settings; }
    double Now() const override;

    // Open connections (server: one per client; client: the server once connected).
    size_t ConnectionCount() const;

private:
    friend class MemoryNetwork;

    enum class Role { None, Server, Client };
    enum class State { Connecting, Open };

    struct Connection {
        ConnectionId id = 0;
        State state = State::Connecting;
        uint32_t remoteEndpoint = 0;        // 0: nobody listened on the address
        ConnectionId remoteConnection = 0;  // 0 until the server accepted
        std::string remoteName;
        double connectDeadline = 0;
        double lastReliableArrival = 0;  // keeps reliable packets in order when latency changes
        uint64_t linkVersion = 0;
        LinkConditions link;
        size_t queued = 0;  // messages waiting for Flush
    };
    struct Outgoing {
        ConnectionId connection;
        Channel channel;
        std::vector<uint8_t> payload;
    };

    void Receive(MemoryNetwork::Packet&& packet);
    Connection* Find(ConnectionId id);
    Connection* FindByRemote(uint32_t endpoint, ConnectionId remoteConnection);
    void Transmit(Connection& connection, MemoryNetwork::PacketKind kind, Channel channel,
                  std::vector<uint8_t>&& payload);
    void Close(Connection& connection);  // tells the peer, forgets the connection
    void Remove(ConnectionId id);
    void Fail(ConnectionId connection, std::string_view message);
    void QueueEvent(TransportEventType type, ConnectionId connection, Channel channel = Channel::Reliable,
                    std::vector<uint8_t>&& payload = {});
    void CheckConnectTimeout();
    engine::Log* LogTarget() const;

    MemoryNetwork& network_;
    uint32_t endpoint_;
    std::string address_;
    std::string localName_;
    engine::Log* log_;
    TransportSettings settings_;
    Role role_ = Role::None;
    std::string listeningOn_;
    ConnectionId nextConnection_ = 1;
    ConnectionId serverConnection_ = 0;
    std::vector<Connection> connections_;
    std::vector<Outgoing> outgoing_;
    std::deque<TransportEvent> events_;
};

}  // namespace net
