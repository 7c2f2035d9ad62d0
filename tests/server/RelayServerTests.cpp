/*
 * Drives a RelayServer over real loopback UDP sockets, both with raw datagrams and with ENet
 * transports, and checks who gets acked, what is forwarded and what is dropped. Most tests go
 * through RelayWorld: the store issues allocations, a socket or transport binds with an
 * allocation's id and key, and the relay asks the store whether that bind is allowed. Nothing runs
 * in a background thread, so the relay handles datagrams just while a test polls it. Relay time is
 * a number the test sets, whereas waiting is bounded by wall time or by a count of polls.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "net/EnetTransport.h"
#include "net/RelayProtocol.h"
#include "server/RelayServer.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/RelayStore.h"
#include "services/embedded/SqliteDatabase.h"
#include "tests/support/TempDir.h"

namespace {

namespace protocol = net::relayprotocol;
using net::Channel;
using net::TransportEventType;
using services::embedded::RelayAuthorization;
using WallClock = std::chrono::steady_clock;

// Seconds on the clock handed to the relay, which moves when a test assigns RelayWorld::now.
// Expiry can therefore be tested without waiting a minute.
constexpr double kIdleTimeout = 60;

// One received datagram with the port it came from. The sender's address is not kept because these
// sockets all live on loopback, where the port alone tells the relay's sockets from the others.
struct Datagram {
    std::vector<uint8_t> bytes;
    uint16_t fromPort = 0;
};

// A plain UDP socket on 127.0.0.1, standing in for a host's or a client's socket.
class UdpSocket {
public:
    // Binds to port 0 so that the kernel picks a free port, then reads the choice back with
    // getsockname; parallel test runs do not collide. The socket is non-blocking because
    // TryReceive is called from polling loops that must keep running the relay between attempts.
    UdpSocket() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpSocket() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time, possibly after
    // the number was reused for another socket.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    uint16_t port() const { return port_; }
    void SendTo(uint16_t port, std::span<const uint8_t> bytes) const {
        sockaddr_in to = Loopback(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Takes at most one datagram off the queue and returns at once. An empty queue and a socket
    // error both give nullopt, while a datagram of zero bytes gives a Datagram with empty bytes.
    std::optional<Datagram> TryReceive() const {
        Datagram datagram;
        // Larger than any UDP payload over IPv4, so recvfrom cannot cut a datagram short; the
        // buffer is shrunk to the received size below.
        datagram.bytes.resize(65536);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) return std::nullopt;
        datagram.bytes.resize(size_t(size));
        datagram.fromPort = ntohs(from.sin_port);
        return datagram;
    }

private:
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A transport with what it reported so far.
struct Endpoint {
    net::EnetTransport transport;
    // Grows for the life of the endpoint and is never cleared, so Count and Payloads cover
    // everything since construction, not just the last Pump.
    std::vector<net::TransportEvent> seen;

    explicit Endpoint(engine::Log& log) : transport(&log) {}
    // Flushes first so that queued sends leave in this round, then drains the pending events. A
    // transport that is not pumped makes no progress here, which is why Until takes the endpoints
    // it has to drive.
    void Pump() {
        transport.Flush();
        net::TransportEvent event;
        while (transport.Poll(event)) seen.push_back(event);
    }
    size_t Count(TransportEventType type) const {
        size_t n = 0;
        for (const auto& event : seen) n += event.type == type;
        return n;
    }
    // Payloads received on one channel, in the order they were reported. Connection events are
    // skipped and the sender is not recorded in the result.
    std::vector<std::vector<uint8_t>> Payloads(Channel channel) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& event : seen)
            if (event.type == TransportEventType::Data && event.channel == channel)
                out.push_back(event.payload);
        return out;
    }
};

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A relay on 127.0.0.1 whose allocations live in an SQLite database in a temporary folder, on a
// clock the test steps.
struct RelayWorld {
    // Member order matters: each member uses ones declared above it, and destruction runs in
    // reverse. The relay goes first, then the store, the log and the database, and the folder
    // holding the database file goes last.
    testsupport::TempDir dir;
    services::embedded::SqliteDatabase db{dir.path() + "/services.sqlite"};
    services::embedded::AccountStore accounts{db};
    engine::Log log;
    engine::LogCapture capture{log};
    // The relay reads this through its clock callback, and Host and Join pass it to the stores, so
    // bindings and allocations share one timeline.
    double now = 0;
    std::unique_ptr<services::embedded::RelayStore> store;
    // The first callback looks up the store when it is called, not when it is built. That lets the
    // relay exist before the store, which needs the relay's port. No bind may be handled until the
    // constructor below has set the store.
    server::RelayServer relay{
        [this](const std::string& id, std::span<const uint8_t> key) { return store->Authorize(id, key); },
        [this] { return now; }, &log, kIdleTimeout};

    // Listening comes first because port 0 leaves the choice to the system; the store is then
    // given the port actually bound, which ends up in the allocations clients receive.
    RelayWorld() {
        EXPECT_TRUE(relay.Listen("127.0.0.1", 0));
        store = std::make_unique<services::embedded::RelayStore>(
            db, services::embedded::RelayEndpoint{"127.0.0.1", relay.BoundPort()});
    }

    services::Allocation Host(int maxConnections, std::string* joinCode) {
        const std::string token = accounts.CreateGuest(now).sessionToken;
        services::Allocation allocation = store->Create(token, maxConnections, "10.0.0.1", 4000, now);
        *joinCode = store->GetJoinCode(token, allocation.allocationId, now);
        return allocation;
    }
    // Each call signs in a new guest, so two joins with one code stand for two different players
    // with their own allocations.
    services::JoinAllocation Join(const std::string& joinCode) {
        return store->Join(accounts.CreateGuest(now).sessionToken, joinCode, now);
    }

    // Polls the relay and pumps the endpoints until `done` holds; false after 5 s of wall time.
    bool Until(const std::function<bool()>& done, std::initializer_list<Endpoint*> endpoints = {}) {
        // Wall time, not the world's clock: `now` stands still while waiting, so a slow machine
        // cannot make bindings expire in the middle of a wait.
        const auto deadline = WallClock::now() + std::chrono::seconds(5);
        while (WallClock::now() < deadline) {
            relay.Poll(1);
            for (Endpoint* endpoint : endpoints) endpoint->Pump();
            if (done()) return true;
        }
        return false;
    }
    // The condition does the receiving itself and keeps the result, so polling stops at the first
    // datagram and later ones stay queued in the socket. Returns nullopt when nothing came within
    // Until's limit.
    std::optional<Datagram> Receive(const UdpSocket& socket) {
        std::optional<Datagram> got;
        Until([&] { return (got = socket.TryReceive()).has_value(); });
        return got;
    }
    // Sends `allocation`'s bind from `socket` and returns whether the relay acked it.
    bool Bind(const UdpSocket& socket, const services::Allocation& allocation) {
        // Sent once, without a retry, and the first datagram to arrive is taken as the reply. The
        // socket must therefore have nothing queued from earlier traffic, or that would be judged
        // as the ack.
        socket.SendTo(relay.BoundPort(), BindBytes(allocation.allocationId, allocation.key));
        std::optional<Datagram> ack = Receive(socket);
        // The order of these checks matters: the id is cut from the end of the datagram just when
        // the bytes have decoded as an ack, so the iterator is not moved back on unrelated data.
        // Comparing the id shows that the ack answers this allocation's bind and no other.
        return ack && ack->fromPort == relay.BoundPort() && protocol::DecodeAck(ack->bytes).has_value() &&
               std::string(ack->bytes.end() - protocol::kAllocationIdSize, ack->bytes.end()) ==
                   allocation.allocationId;
    }
    // Static so that tests which build their own RelayServer can make bind datagrams without a
    // database or a store.
    static std::vector<uint8_t> BindBytes(const std::string& allocationId, std::span<const uint8_t> key) {
        protocol::BindDatagram bind{};
        EXPECT_TRUE(protocol::EncodeBind(Bytes(allocationId), key, bind));
        return {bind.begin(), bind.end()};
    }
};

// Turns an allocation, as the service hands it out, into what a transport needs to bind at the
// relay. It serves hosts and joining clients alike; `isHost` is the caller's to get right, as the
// allocation is not consulted for it.
net::RelayServerData RelayData(const services::Allocation& allocation, bool isHost) {
    const services::RelayServerEndpoint* endpoint = services::FindEndpoint(allocation, "udp");
    EXPECT_NE(endpoint, nullptr);
    net::RelayServerData data;
    data.host = endpoint->host;
    data.port = endpoint->port;
    data.allocationId = Bytes(allocation.allocationId);
    data.key = allocation.key;
    data.isHost = isHost;
    data.connectionType = "udp";
    data.bindThroughRelay = allocation.relayed;
    return data;
}

// The whole path with real transports: bind, ENet handshake, then data on both channels in both
// directions, with a second client connected to show that traffic for the first does not leak to
// it.
TEST(RelayServerTests, HostAndClientsTalkThroughTheRelay) {
    RelayWorld world;
    std::string joinCode;
    const services::Allocation hostAllocation = world.Host(4, &joinCode);
    ASSERT_TRUE(hostAllocation.relayed);
    EXPECT_EQ(services::FindEndpoint(hostAllocation, "udp")->port, world.relay.BoundPort());

    // One connection per address would stop the second client on direct play; through the relay
    // every client shares the relay's address and only the slots count.
    const net::TransportSettings settings{.maxPlayers = 4, .maxConnectionsPerAddress = 1};
    Endpoint host(world.log), first(world.log), second(world.log);
    host.transport.SetSettings(settings);
    host.transport.SetConnectionData({.listenAddress = "127.0.0.1"});
    host.transport.SetRelayServerData(RelayData(hostAllocation, true));
    ASSERT_TRUE(host.transport.StartServer());
    EXPECT_NE(host.transport.BoundPort(), world.relay.BoundPort());
    // Clients start after the relay has counted the host, because a client's bind is refused while
    // its host is not bound.
    ASSERT_TRUE(world.Until([&] { return world.relay.HostCount() == 1; }, {&host}));

    for (Endpoint* client : {&first, &second}) {
        const services::JoinAllocation joined = world.Join(joinCode);
        ASSERT_TRUE(joined.relayed);
        client->transport.SetSettings(settings);
        client->transport.SetRelayServerData(RelayData(joined, false));
        ASSERT_TRUE(client->transport.StartClient());
    }
    ASSERT_TRUE(world.Until(
        [&] {
            // Both sides have to report the connection. Waiting for one side alone could let the
            // sends below start before the other end is ready.
            return host.Count(TransportEventType::Connected) == 2 &&
                   first.Count(TransportEventType::Connected) == 1 &&
                   second.Count(TransportEventType::Connected) == 1;
        },
        {&host, &first, &second}));

    // The host sees each client at a port of the relay's, never at the client's own socket.
    const net::ConnectionId firstOnHost = host.seen[0].connection;
    for (const auto& event : host.seen) {
        const std::string address = host.transport.RemoteAddress(event.connection);
        ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
        const auto port = uint16_t(std::stoi(address.substr(10)));
        EXPECT_NE(port, first.transport.BoundPort());
        EXPECT_NE(port, second.transport.BoundPort());
        EXPECT_NE(port, host.transport.BoundPort());
    }
    // Seen from the client, the server is the relay's listening port, not the separate port that
    // the relay uses towards the host.
    EXPECT_EQ(first.transport.RemoteAddress(first.transport.ServerConnectionId()),
              "127.0.0.1:" + std::to_string(world.relay.BoundPort()));

    const std::vector<uint8_t> big(20000, 0x42);  // several datagrams, reassembled by ENet
    first.transport.Send(first.transport.ServerConnectionId(), Channel::Reliable, big);
    first.transport.Send(first.transport.ServerConnectionId(), Channel::Unreliable, Bytes("ping"));
    host.transport.Send(firstOnHost, Channel::Reliable, Bytes("welcome"));
    host.transport.Send(firstOnHost, Channel::Unreliable, Bytes("pong"));
    ASSERT_TRUE(world.Until(
        [&] {
            // Exact counts, not minimums: a payload delivered twice would make a size 2, the
            // condition could no longer hold and the wait would fail.
            return host.Payloads(Channel::Reliable).size() == 1 &&
                   host.Payloads(Channel::Unreliable).size() == 1 &&
                   first.Payloads(Channel::Reliable).size() == 1 &&
                   first.Payloads(Channel::Unreliable).size() == 1;
        },
        {&host, &first, &second}));
    EXPECT_EQ(host.Payloads(Channel::Reliable)[0], big);
    EXPECT_EQ(host.Payloads(Channel::Unreliable)[0], Bytes("ping"));
    EXPECT_EQ(first.Payloads(Channel::Reliable)[0], Bytes("welcome"));
    EXPECT_EQ(first.Payloads(Channel::Unreliable)[0], Bytes("pong"));
    EXPECT_TRUE(second.Payloads(Channel::Reliable).empty());
    EXPECT_EQ(world.relay.ClientCount(), 2u);
    // The capture has been attached since the world was built, so the lines written during binding
    // are searched for the key as well.
    EXPECT_FALSE(world.capture.Contains(std::string(hostAllocation.key.begin(), hostAllocation.key.end())));
}

// A client of a bound host whose bind is refused: a forged key or an allocation the relay does not
// know. Neither an ENet client nor a plain socket with such a bind gets an ack or reaches the host.
TEST(RelayServerTests, ForgedKeysAndUnknownAllocationsGetNothing) {
    RelayWorld world;
    std::string joinCode;
    const services::Allocation hostAllocation = world.Host(4, &joinCode);
    // The witness is a properly bound client. Its datagrams act as a fence: once one reaches the
    // host, whatever was sent to the relay earlier has been dealt with.
    const UdpSocket host, witness;
    ASSERT_TRUE(world.Bind(host, hostAllocation));
    ASSERT_TRUE(world.Bind(witness, world.Join(joinCode)));

    services::JoinAllocation forged = world.Join(joinCode);
    // Flips the lowest bit of one byte, for example 7 becomes 6. The key keeps its length and the
    // id stays real, so the datagram is well formed and just the key check can refuse it.
    forged.key[0] ^= 1;
    services::JoinAllocation unknown = world.Join(joinCode);
    // Has the shape of a real id and still encodes as a bind, so the refusal has to come from
    // looking it up, not from a malformed datagram.
    unknown.allocationId = "00000000-0000-4000-8000-000000000000";
    for (const services::JoinAllocation* refused : {&forged, &unknown}) {
        SCOPED_TRACE(refused == &forged ? "forged key" : "unknown allocation");
        Endpoint client(world.log);
        // Shorter than the 5 seconds Until allows, so that the failed connection is reported
        // before the wait gives up.
        client.transport.SetSettings({.connectTimeout = 1.0});
        client.transport.SetRelayServerData(RelayData(*refused, false));
        ASSERT_TRUE(client.transport.StartClient());
        ASSERT_TRUE(
            world.Until([&] { return client.Count(TransportEventType::Disconnected) == 1; }, {&client}));
        EXPECT_EQ(client.Count(TransportEventType::Connected), 0u);

        const UdpSocket intruder;
        // The bind is followed by plain data, to show that a refused bind does not open the way
        // for what the same socket sends next.
        intruder.SendTo(world.relay.BoundPort(), RelayWorld::BindBytes(refused->allocationId, refused->key));
        intruder.SendTo(world.relay.BoundPort(), Bytes("let me in"));
        // A bound client's datagram sent after them arrives; the relay has handled theirs by then.
        witness.SendTo(world.relay.BoundPort(), Bytes("marker"));
        std::optional<Datagram> got = world.Receive(host);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->bytes, Bytes("marker"));  // nothing from the ENet client or the intruder
        EXPECT_FALSE(intruder.TryReceive());     // no ack
        while (host.TryReceive()) ADD_FAILURE() << "the host received a refused client's datagram";
    }
    // The witness alone; neither refused client has taken a slot.
    EXPECT_EQ(world.relay.ClientCount(), 1u);
}

TEST(RelayServerTests, AHostTakesAtMostItsMaxConnectionsClients) {
    RelayWorld world;
    std::string joinCode;
    const services::Allocation hostAllocation = world.Host(1, &joinCode);
    const UdpSocket host, first, second;
    // The store grants both joins although the host asked for one connection. The limit shows at
    // the relay, when the second client tries to bind.
    const services::JoinAllocation firstAllocation = world.Join(joinCode);
    const services::JoinAllocation secondAllocation = world.Join(joinCode);

    // A client cannot bind before its host.
    first.SendTo(world.relay.BoundPort(),
                 RelayWorld::BindBytes(firstAllocation.allocationId, firstAllocation.key));
    ASSERT_TRUE(world.Bind(host, hostAllocation));
    // The early bind was sent ahead of the host's, so by the time the host is acked it has been
    // handled and an ack would be waiting here. The refusal is not lasting: the same allocation
    // binds on the next line.
    EXPECT_FALSE(first.TryReceive());
    ASSERT_TRUE(world.Bind(first, firstAllocation));

    second.SendTo(world.relay.BoundPort(),
                  RelayWorld::BindBytes(secondAllocation.allocationId, secondAllocation.key));
    second.SendTo(world.relay.BoundPort(), Bytes("second"));
    // Sent last on purpose. When "first" reaches the host, the second client's bind and data have
    // already been handled, so the checks that they led to nothing need no delay.
    first.SendTo(world.relay.BoundPort(), Bytes("first"));
    std::optional<Datagram> got = world.Receive(host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, Bytes("first"));
    EXPECT_FALSE(second.TryReceive());
    EXPECT_FALSE(host.TryReceive());
    EXPECT_EQ(world.relay.ClientCount(), 1u);

    // The host answers the port it saw; the relay hands the answer to the client from its own port.
    // Only the host may use that port: what anyone else sends there is dropped.
    const uint16_t clientPortOnRelay = got->fromPort;
    // Sent before the host's answer, so if the relay passed it on, the client would receive
    // "spoofed" first and the comparison below would fail.
    second.SendTo(clientPortOnRelay, Bytes("spoofed"));
    host.SendTo(clientPortOnRelay, Bytes("answer"));
    got = world.Receive(first);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, Bytes("answer"));
    EXPECT_EQ(got->fromPort, world.relay.BoundPort());
    EXPECT_FALSE(first.TryReceive());
}

// Steps the clock instead of waiting: both bind at 0, the client speaks at 55, and the relay is
// polled at 61 with a timeout of 60.
TEST(RelayServerTests, IdleBindingsExpireAndAFreshBindRestoresThem) {
    RelayWorld world;
    std::string joinCode;
    const services::Allocation hostAllocation = world.Host(2, &joinCode);
    const services::JoinAllocation clientAllocation = world.Join(joinCode);
    const UdpSocket host, client;
    ASSERT_TRUE(world.Bind(host, hostAllocation));
    ASSERT_TRUE(world.Bind(client, clientAllocation));

    // The client keeps talking, the host stays silent: the host's expiry drops its client too.
    world.now = kIdleTimeout - 5;
    // Renews the client's binding at 55. The host's last datagram was its bind at 0, and receiving
    // forwarded traffic must not count as activity of its own.
    client.SendTo(world.relay.BoundPort(), Bytes("still here"));
    ASSERT_TRUE(world.Receive(host));
    EXPECT_EQ(world.relay.HostCount(), 1u);  // not idle for the whole timeout yet
    // The host has now been silent for 61 seconds, the client for just 6. The client would outlive
    // the timeout by itself, so its removal below is due to the host's.
    world.now = kIdleTimeout + 1;
    world.relay.Poll(0);
    EXPECT_EQ(world.relay.HostCount(), 0u);
    EXPECT_EQ(world.relay.ClientCount(), 0u);

    // Traffic without a bind goes nowhere; fresh binds restore the path.
    client.SendTo(world.relay.BoundPort(), Bytes("lost"));
    // The same allocations are used again: expiry removes the relay's binding, not the allocation
    // in the store. "lost" is ahead of this bind in the relay's queue, so it is handled while no
    // one is bound.
    ASSERT_TRUE(world.Bind(host, hostAllocation));
    ASSERT_TRUE(world.Bind(client, clientAllocation));
    client.SendTo(world.relay.BoundPort(), Bytes("back"));
    std::optional<Datagram> got = world.Receive(host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, Bytes("back"));
}

TEST(RelayServerTests, BindChecksAreLimitedPerSourceAddress) {
    // Counts how often the relay asks for a verdict. Each answer is a refusal, so the count
    // measures the limiter alone and no binding is made.
    int checks = 0;
    double now = 0;
    engine::Log log;
    server::RelayServer relay(
        [&](const std::string&, std::span<const uint8_t>) -> std::optional<RelayAuthorization> {
            ++checks;
            return std::nullopt;
        },
        [&] { return now; }, &log);
    ASSERT_TRUE(relay.Listen("127.0.0.1", 0));
    const std::vector<uint8_t> key(protocol::kKeySize, 7);
    const auto bind = RelayWorld::BindBytes("00000000-0000-4000-8000-000000000000", key);
    const UdpSocket flooder, other;
    for (int i = 0; i < 100; ++i) flooder.SendTo(relay.BoundPort(), bind);
    other.SendTo(relay.BoundPort(), bind);
    // Enough rounds to empty the queue while the clock stands at 0. Flood datagrams left over
    // would otherwise be checked after the clock moves and spoil the exact count at the end.
    for (int round = 0; round < 50; ++round) relay.Poll(5);
    EXPECT_GE(checks, 2);
    // Of 101 binds sent, between 2 and 19 may reach the check.
    EXPECT_LT(checks, 20);  // a burst from the flooder, then nothing until its budget refills
    const int afterFlood = checks;
    now = 10;
    flooder.SendTo(relay.BoundPort(), bind);
    // Stops as soon as the count changes. Ten seconds on the relay's clock are enough for the
    // flooding address to be checked again.
    for (int round = 0; round < 10 && checks == afterFlood; ++round) relay.Poll(5);
    EXPECT_EQ(checks, afterFlood + 1);
}

// A database that cannot answer refuses the bind for now; the relay keeps running and the next bind
// is checked again.
TEST(RelayServerTests, ABindThatCannotBeCheckedGetsNoAck) {
    // Captured by reference, so the same relay first meets a failing check and later a working
    // one.
    bool databaseDown = true;
    engine::Log log;
    engine::LogCapture capture(log);
    server::RelayServer relay(
        [&](const std::string&, std::span<const uint8_t>) -> std::optional<RelayAuthorization> {
            if (databaseDown) throw std::runtime_error("database unreachable");
            // With this answer the bind is accepted as a host's, which the host count at the end
            // confirms.
            return RelayAuthorization{true, {}, 4};
        },
        [] { return 0.0; }, &log);
    ASSERT_TRUE(relay.Listen("127.0.0.1", 0));
    const std::string id = "00000000-0000-4000-8000-000000000000";
    const auto bind = RelayWorld::BindBytes(id, std::vector<uint8_t>(protocol::kKeySize, 7));
    const UdpSocket host;
    host.SendTo(relay.BoundPort(), bind);
    // Waiting for the log line proves that the bind was handled, so the missing ack below means a
    // refusal and not a datagram still in the queue.
    for (int round = 0; round < 20 && !capture.Contains("could not be checked"); ++round) relay.Poll(5);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "database unreachable"));
    EXPECT_FALSE(host.TryReceive());

    databaseDown = false;
    // The clock is fixed at 0, so the limit on checks does not refill between the two binds; the
    // failed check must leave room for this one.
    host.SendTo(relay.BoundPort(), bind);
    std::optional<Datagram> ack;
    for (int round = 0; round < 200 && !ack; ++round) {
        relay.Poll(5);
        ack = host.TryReceive();
    }
    ASSERT_TRUE(ack);
    EXPECT_TRUE(protocol::DecodeAck(ack->bytes));
    EXPECT_EQ(relay.HostCount(), 1u);
}

}  // namespace
