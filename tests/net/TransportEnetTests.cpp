/*
 * Exercises the ENet transport over real loopback sockets, first by itself and then under a full
 * host. Endpoints wrap a transport and record each event they poll, and PumpUntil services the
 * listed endpoints on the test's own thread until a condition on those records holds. Nothing
 * moves unless an endpoint is pumped, so leaving one out of the list is how a test plays a silent
 * peer. Servers that should start bind port 0 and clients read the real port back, which keeps
 * runs from clashing. Settings and addresses are given before a transport is started.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "net/EnetTransport.h"
#include "tests/net/NetTestComponents.h"

namespace {

using net::Channel;
using net::ConnectionId;
using net::TransportEventType;
using Clock = std::chrono::steady_clock;

// A copy of one polled event. It owns its payload, so it can be compared long after the event
// object has been reused.
struct Seen {
    TransportEventType type;
    ConnectionId connection;
    Channel channel;
    std::vector<uint8_t> payload;
};

// A transport with what it reported so far.
struct Endpoint {
    net::EnetTransport transport;
    std::vector<Seen> seen;

    // The transport is handed the log's address, so the log has to outlive the endpoint. Owners
    // declare the log first for that reason.
    explicit Endpoint(engine::Log& log) : transport(&log) {}

    void Pump() {
        // Flushing comes first so that messages queued since the last call leave before incoming
        // events are collected. Tests that fill the send queue rely on nothing going out between
        // pumps.
        transport.Flush();
        net::TransportEvent event;
        while (transport.Poll(event))
            seen.push_back({event.type, event.connection, event.channel, event.payload});
    }
    size_t Count(TransportEventType type) const {
        size_t n = 0;
        for (const Seen& s : seen) n += s.type == type;
        return n;
    }
    // Returns pointers into `seen`, in arrival order. The next Pump may grow that vector and leave
    // them dangling, so take the result after the last pump.
    std::vector<const Seen*> Data(Channel channel) const {
        std::vector<const Seen*> out;
        for (const Seen& s : seen) {
            if (s.type == TransportEventType::Data && s.channel == channel) out.push_back(&s);
        }
        return out;
    }
};

// Services the endpoints until `done` holds or `limit` of wall time passed; true if it held.
bool PumpUntil(std::initializer_list<Endpoint*> endpoints, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // A steady clock, so a change of system time can neither cut the wait short nor stretch it.
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Every endpoint is serviced before `done` is asked, so the condition sees this round's
        // events. An exchange needs both ends in the list.
        for (Endpoint* e : endpoints) e->Pump();
        if (done()) return true;
        // A short pause keeps the loop from spinning while the sockets have nothing to deliver.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<uint8_t> Pattern(uint32_t index, size_t size) {
    std::vector<uint8_t> bytes(size);
    // Only the low eight bits are kept: index 1 at k = 3 gives 31 + 21 = 52, and index 10 at k = 0
    // gives 310, stored as 54. The receiver's expectation can be rebuilt from index and size, so
    // no copy is needed.
    for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>(index * 31 + k * 7);
    return bytes;
}

// Members are destroyed in reverse order, so both endpoints go before the capture and the log they
// write to.
struct EnetPair {
    engine::Log log;
    engine::LogCapture capture{log};
    Endpoint server{log};
    Endpoint client{log};

    // Listens on 127.0.0.1 on a free port and connects the client to it.
    void Connect(const net::TransportSettings& settings = {}) {
        server.transport.SetSettings(settings);
        client.transport.SetSettings(settings);
        server.transport.SetConnectionData({.port = 0, .listenAddress = "127.0.0.1"});
        ASSERT_TRUE(server.transport.StartServer());
        // Port 0 asks the system for a free port. The client needs the actual number, which is
        // known only once the server has started.
        ASSERT_NE(server.transport.BoundPort(), 0);
        client.transport.SetConnectionData({.address = "127.0.0.1", .port = server.transport.BoundPort()});
        ASSERT_TRUE(client.transport.StartClient());
        // Both ends are pumped because the handshake needs answers from each side.
        ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
            return server.Count(TransportEventType::Connected) == 1 &&
                   client.Count(TransportEventType::Connected) == 1;
        }));
        // The client's very first event has to be the connection, under the same id it will use
        // for sending.
        ASSERT_EQ(client.seen[0].connection, client.transport.ServerConnectionId());
    }
    // Valid after Connect(), when the server's first event is this client's connection; before
    // that, at() throws.
    ConnectionId ClientOnServer() const { return server.seen.at(0).connection; }
};

TEST(EnetTransportTest, DeliversBulkReliableTrafficInOrderBothWays) {
    EnetPair pair;
    // 256 KiB leaves room for the 200 KiB message sent last.
    pair.Connect({.maxPayloadSize = 256 * 1024});
    auto& client = pair.client.transport;
    const ConnectionId toServer = client.ServerConnectionId();

    // Many messages across several frames, some far larger than one UDP datagram.
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 300; ++i) {
        // Every fiftieth message has 60000 bytes. The others range from 1 to 3000: i = 1 gives 98,
        // and i = 31 gives 1 + 3007 % 3000 = 8.
        const size_t size = i % 50 == 0 ? 60000 : 1 + (i * 97) % 3000;
        sent.push_back(Pattern(i, size));
        client.Send(toServer, Channel::Reliable, sent.back());
        // Flushes the client after messages 39, 79 and so on up to 279, so the traffic leaves in
        // several batches while later sends are still being queued.
        if (i % 40 == 39) pair.client.Pump();
    }
    sent.push_back(Pattern(999, 200 * 1024));
    client.Send(toServer, Channel::Reliable, sent.back());
    pair.server.transport.Send(pair.ClientOnServer(), Channel::Reliable, Pattern(5, 50000));
    // These may be lost, so the wait below does not count them.
    for (uint32_t i = 0; i < 5; ++i) client.Send(toServer, Channel::Unreliable, Pattern(i, 100));

    // Complete at 301 reliable messages on the server, 300 from the loop and the large one, and
    // one on the client.
    ASSERT_TRUE(PumpUntil({&pair.server, &pair.client}, [&] {
        return pair.server.Data(Channel::Reliable).size() == sent.size() &&
               pair.client.Data(Channel::Reliable).size() == 1;
    }));
    const auto received = pair.server.Data(Channel::Reliable);
    for (size_t i = 0; i < sent.size(); ++i) {
        // Comparing by index proves the order as well as the content: a swapped, lost or repeated
        // message would shift the match.
        ASSERT_EQ(received[i]->payload, sent[i]) << "message " << i;
        EXPECT_EQ(received[i]->connection, pair.ClientOnServer());
    }
    EXPECT_EQ(pair.client.Data(Channel::Reliable)[0]->payload, Pattern(5, 50000));
    // Loopback rarely drops; the unreliable channel arrives as such.
    EXPECT_FALSE(pair.server.Data(Channel::Unreliable).empty());
    EXPECT_EQ(pair.server.Count(TransportEventType::TransportFailure), 0u);
}

TEST(EnetTransportTest, RefusesAPayloadAboveTheLimitAndTheQueueBeyondCapacity) {
    EnetPair pair;
    pair.Connect({.maxPayloadSize = 1000, .maxQueueSize = 2});
    auto& client = pair.client.transport;
    const ConnectionId toServer = client.ServerConnectionId();
    // One byte over the limit of 1000. It is refused before it takes a place in the queue, so the
    // two places are still free for the next sends.
    client.Send(toServer, Channel::Reliable, Pattern(0, 1001));
    client.Send(toServer, Channel::Reliable, Pattern(1, 10));
    client.Send(toServer, Channel::Reliable, Pattern(2, 10));
    // Nothing has been pumped since the connection, so messages 1 and 2 still fill the queue of
    // two and this one is refused.
    client.Send(toServer, Channel::Reliable, Pattern(3, 10));
    ASSERT_TRUE(PumpUntil({&pair.server, &pair.client},
                          [&] { return pair.server.Data(Channel::Reliable).size() == 2; }));
    // One failure for the oversized payload and one for the full queue. Each refused send is
    // reported on the sender's side.
    EXPECT_EQ(pair.client.Count(TransportEventType::TransportFailure), 2u);
    EXPECT_TRUE(pair.capture.Contains(engine::LogLevel::Error, "larger than the maximum payload"));
    EXPECT_TRUE(pair.capture.Contains(engine::LogLevel::Error, "send queue full"));
    EXPECT_EQ(pair.server.Data(Channel::Reliable)[0]->payload, Pattern(1, 10));
    // A refused send costs only that message; the connection stays up.
    EXPECT_EQ(pair.client.Count(TransportEventType::Disconnected), 0u);
}

TEST(EnetTransportTest, ServerDropsAClientAfterWhatWasQueuedToIt) {
    EnetPair pair;
    pair.Connect();
    pair.server.transport.Send(pair.ClientOnServer(), Channel::Reliable, Pattern(1, 5000));
    // Called while the 5000 bytes are still queued. The disconnect must let them go out first, yet
    // close the door to whatever is sent after it.
    pair.server.transport.DisconnectRemote(pair.ClientOnServer());
    pair.server.transport.Send(pair.ClientOnServer(), Channel::Reliable, Pattern(2, 10));  // dropped
    ASSERT_TRUE(PumpUntil({&pair.server, &pair.client}, [&] {
        return pair.client.Count(TransportEventType::Disconnected) == 1 &&
               pair.server.Count(TransportEventType::Disconnected) == 1;
    }));
    ASSERT_EQ(pair.client.Data(Channel::Reliable).size(), 1u);
    EXPECT_EQ(pair.client.Data(Channel::Reliable)[0]->payload, Pattern(1, 5000));
    // The data has to come before the disconnect, or a client would lose a last message such as
    // the reason it was dropped.
    EXPECT_EQ(pair.client.seen.back().type, TransportEventType::Disconnected);
    EXPECT_EQ(pair.server.transport.ConnectionCount(), 0u);
}

TEST(EnetTransportTest, ShutdownIsSeenByThePeerLongBeforeTheTimeout) {
    for (bool serverCloses : {true, false}) {
        SCOPED_TRACE(serverCloses ? "server closes" : "client closes");
        EnetPair pair;
        // Thirty seconds against the three allowed below: the peer can notice in time only if it
        // is told, not by running into the timeout.
        pair.Connect({.disconnectTimeout = 30});
        Endpoint& closing = serverCloses ? pair.server : pair.client;
        Endpoint& other = serverCloses ? pair.client : pair.server;
        closing.transport.Shutdown();
        closing.transport.Shutdown();  // idempotent
        // Only the other end is pumped, so the closing side gets no further chance to send. Its
        // notice must have left within Shutdown itself.
        EXPECT_TRUE(PumpUntil(
            {&other}, [&] { return other.Count(TransportEventType::Disconnected) == 1; },
            std::chrono::seconds(3)));
    }
}

TEST(EnetTransportTest, APeerThatStopsAnsweringTimesOutAsDisconnected) {
    EnetPair pair;
    pair.Connect({.disconnectTimeout = 0.5});
    // The server stops servicing its socket, so nothing the client sends is acknowledged.
    const auto start = Clock::now();
    // The server is missing from the list on purpose. The default limit of five seconds bounds the
    // wait from above.
    ASSERT_TRUE(
        PumpUntil({&pair.client}, [&] { return pair.client.Count(TransportEventType::Disconnected) == 1; }));
    // Set a little under the configured 0.5 seconds to allow for timer slack, while still ruling
    // out an immediate disconnect.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.4);
}

TEST(EnetTransportTest, ConnectToAClosedPortEndsInDisconnectedAfterTheTimeout) {
    engine::Log log;
    // Declared outside the block because the probe must be destroyed, and its port released,
    // before the client tries it.
    uint16_t freePort;
    {
        // Bind and release a port, so nothing listens there.
        Endpoint probe(log);
        probe.transport.SetConnectionData({.port = 0, .listenAddress = "127.0.0.1"});
        ASSERT_TRUE(probe.transport.StartServer());
        freePort = probe.transport.BoundPort();
    }
    Endpoint client(log);
    client.transport.SetSettings({.connectTimeout = 0.5});
    client.transport.SetConnectionData({.address = "127.0.0.1", .port = freePort});
    const auto start = Clock::now();
    ASSERT_TRUE(client.transport.StartClient());
    // Waits for any event at all, so that the check on its type also catches a wrong first one.
    ASSERT_TRUE(PumpUntil({&client}, [&] { return !client.seen.empty(); }));
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    // StartClient succeeded, so an unanswered attempt ends as a disconnect from the server's id
    // and not as a TransportFailure, which stands for a start that failed.
    EXPECT_EQ(client.seen[0].type, TransportEventType::Disconnected);
    EXPECT_EQ(client.seen[0].connection, client.transport.ServerConnectionId());
    EXPECT_GE(waited, 0.4);
    EXPECT_LT(waited, 3.0);
}

TEST(EnetTransportTest, MalformedAddressesAndTakenPortsFailWithoutThrowing) {
    engine::Log log;
    engine::LogCapture capture(log);
    struct Case {
        const char* name;
        bool server;
        net::EnetConnectionData data;
    };
    // Each row has one thing wrong. Rows that test a client address carry a non-zero port, and the
    // zero port comes with a good address. For the listening row port 0 is valid, so only its
    // address can fail.
    const std::vector<Case> cases = {
        {"host name", false, {.address = "not an address", .port = 7777}},
        {"octet out of range", false, {.address = "256.1.1.1", .port = 7777}},
        {"empty", false, {.address = "", .port = 7777}},
        {"port zero", false, {.address = "127.0.0.1", .port = 0}},
        {"any address", false, {.address = "0.0.0.0", .port = 7777}},
        {"listen address", true, {.port = 0, .listenAddress = "127.0.0.999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endpoint endpoint(log);
        endpoint.transport.SetConnectionData(c.data);
        EXPECT_FALSE(c.server ? endpoint.transport.StartServer() : endpoint.transport.StartClient());
        // The failure is told twice, by the false result and by an event. The event is collected
        // through Poll like any other, and there must be exactly one.
        endpoint.Pump();
        ASSERT_EQ(endpoint.seen.size(), 1u);
        EXPECT_EQ(endpoint.seen[0].type, TransportEventType::TransportFailure);
    }
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "malformed"));

    Endpoint first(log), second(log);
    first.transport.SetConnectionData({.port = 0, .listenAddress = "127.0.0.1"});
    ASSERT_TRUE(first.transport.StartServer());
    // `first` is still listening, so the same address and port cannot be bound again. This error
    // appears at the bind, with an address that is well formed.
    second.transport.SetConnectionData({.port = first.transport.BoundPort(), .listenAddress = "127.0.0.1"});
    EXPECT_FALSE(second.transport.StartServer());
    second.Pump();
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(second.seen[0].type, TransportEventType::TransportFailure);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "cannot listen"));
}

TEST(EnetTransportTest, ConnectsThroughRelayEndpointData) {
    engine::Log log;
    engine::LogCapture capture(log);
    Endpoint host(log), joiner(log);
    // One record serves both ends. The host starts with port 0, then the port it got is filled in
    // and isHost cleared before the joiner uses it.
    net::RelayServerData relay{.host = "127.0.0.1",
                               .port = 0,
                               .allocationId = {1, 2, 3},
                               .key = {9, 9},
                               .connectionData = {4},
                               .hostConnectionData = {5},
                               .isHost = true,
                               .connectionType = "dtls"};
    host.transport.SetRelayServerData(relay);
    ASSERT_TRUE(host.transport.StartServer());
    relay.port = host.transport.BoundPort();
    relay.isHost = false;
    joiner.transport.SetRelayServerData(relay);
    ASSERT_TRUE(joiner.transport.StartClient());
    EXPECT_TRUE(PumpUntil({&host, &joiner}, [&] {
        return host.Count(TransportEventType::Connected) == 1 &&
               joiner.Count(TransportEventType::Connected) == 1;
    }));

    Endpoint other(log);
    // Everything else in the record has just worked, so the refusal can only come from the
    // connection type. It is noticed at StartClient, before any waiting.
    relay.connectionType = "carrier pigeon";
    other.transport.SetRelayServerData(relay);
    EXPECT_FALSE(other.transport.StartClient());
    EXPECT_TRUE(capture.Contains("unsupported relay connection type"));
}

// Connections that connect and then say nothing, all from 127.0.0.1.
struct SilentCrowd {
    // Held by pointer so that endpoints stay where they are while the vector grows.
    std::vector<std::unique_ptr<Endpoint>> members;

    // Members that are not let in give up after `connectTimeout` seconds.
    SilentCrowd(engine::Log& log, size_t count, uint16_t port, double connectTimeout = 0.5) {
        for (size_t i = 0; i < count; ++i) {
            auto& member = members.emplace_back(std::make_unique<Endpoint>(log));
            member->transport.SetSettings({.connectTimeout = connectTimeout});
            member->transport.SetConnectionData({.address = "127.0.0.1", .port = port});
            // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a constructor.
            EXPECT_TRUE(member->transport.StartClient());
        }
    }
    void Pump() {
        for (auto& member : members) member->Pump();
    }
    // Every member was either let in or gave up.
    bool Settled() const {
        // A member's first event is either its connection or its failed attempt, so having any
        // event means its fate is decided.
        for (const auto& member : members)
            if (member->seen.empty()) return false;
        return true;
    }
    size_t Admitted() const {
        size_t n = 0;
        // Counts connections ever made. A member that was let in and later dropped still counts,
        // which allows the total to be checked afterwards.
        for (const auto& member : members) n += member->Count(TransportEventType::Connected);
        return n;
    }
};

TEST(EnetTransportTest, AServerHasSlotsForItsPlayersAndGivesOneAddressOnlyItsShare) {
    struct Case {
        const char* name;
        size_t maxPlayers;
        size_t perAddress;
        size_t admitted;
    };
    // The crowd of 80 shares one address. In the first row 4 per address is reached well before 16
    // players; in the second, 100 per address can never bind, so the player slots plus the spare
    // ones decide.
    const std::vector<Case> cases = {
        {"the per-address cap binds", 16, 4, 4},
        {"the slots bind", 2, 100, 2 + net::EnetTransport::kSpareSlots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log log;
        engine::LogCapture capture(log);
        Endpoint server(log);
        server.transport.SetSettings({.maxPlayers = c.maxPlayers, .maxConnectionsPerAddress = c.perAddress});
        server.transport.SetConnectionData({.port = 0, .listenAddress = "127.0.0.1"});
        ASSERT_TRUE(server.transport.StartServer());
        SilentCrowd crowd(log, 80, server.transport.BoundPort());
        // The crowd is not in the endpoint list, so the condition pumps it. Without that its
        // members would neither finish connecting nor give up.
        EXPECT_TRUE(PumpUntil({&server}, [&] {
            crowd.Pump();
            return crowd.Settled();
        }));
        EXPECT_EQ(crowd.Admitted(), c.admitted);
        // The members' own count, the server's events and its live connections must agree: nobody
        // believes to be in whom the server does not know, and nobody has been dropped yet.
        EXPECT_EQ(server.Count(TransportEventType::Connected), c.admitted);
        EXPECT_EQ(server.transport.ConnectionCount(), c.admitted);
    }
}

TEST(EnetTransportTest, SilentConnectionsAreDroppedSoHonestPlayersGetIn) {
    testsupport::NetWorldOptions options = nettest::Options(1);
    options.transport = testsupport::NetTransportKind::Enet;
    options.dt = 0.005f;
    testsupport::NetWorld world(options);
    // Starts from the settings in force and changes one field, so the per-address cap read further
    // down is the manager's own.
    net::TransportSettings settings = world.manager(0).transportSettings();
    settings.maxPlayers = 4;
    world.manager(0).SetTransportSettings(settings);
    // Shortened before the host starts. It must stay below ClientConnectionBufferTimeout, since
    // the last checks place the drop between the two.
    world.manager(0).config().ConnectionRequestTimeout = 1.5;
    // The crowd's connects time out on the wall clock, the host's request time-out on the stepped
    // one: a frame lasts at least its dt, so the stepped clock never runs ahead of the wall clock.
    auto pace = [&] { std::this_thread::sleep_for(std::chrono::duration<double>(options.dt)); };
    engine::LogCapture hostLog(world.host().log());
    ASSERT_TRUE(world.StartHost());
    // The manager exposes only the general transport; the port and connection count need the ENet
    // type. This relies on the Enet option chosen above.
    auto* host = dynamic_cast<net::EnetTransport*>(world.manager(0).GetTransport());
    ASSERT_NE(host, nullptr);

    engine::Log crowdLog;
    engine::LogCapture crowdCapture(crowdLog);
    SilentCrowd crowd(crowdLog, 80, host->BoundPort());
    // Taken before any member is admitted, so the measured time covers at least the whole request
    // time-out.
    const double start = world.host().time().realtimeSinceStartup;
    // The crowd takes its address's share of the slots and then says nothing; the host drops it
    // once the connection-request time has passed, long before the approval time-out.
    ASSERT_TRUE(world.StepUntil(
        [&] {
            pace();
            crowd.Pump();
            return crowd.Settled();
        },
        2000));
    // All members share one address, so the number let in is exactly its cap.
    EXPECT_EQ(crowd.Admitted(), settings.maxConnectionsPerAddress);
    // The crowd keeps being pumped, so its connections stay alive on the wire. What ends them is
    // the missing connection request, not an unanswered socket.
    ASSERT_TRUE(world.StepUntil(
        [&] {
            pace();
            crowd.Pump();
            return host->ConnectionCount() == 0;
        },
        2000));
    const double waited = world.host().time().realtimeSinceStartup - start;
    const net::NetworkConfig& config = world.manager(0).config();
    // The lower bound shows that silent connections got their full time, the upper one that the
    // shorter time-out ended them.
    EXPECT_GE(waited, config.ConnectionRequestTimeout);
    EXPECT_LT(waited, config.ClientConnectionBufferTimeout);
    EXPECT_TRUE(hostLog.Contains("sent no connection request in time"));

    // This client comes from the same loopback address, whose share was used up until the crowd
    // was dropped.
    ASSERT_TRUE(world.StartClient(1));
    EXPECT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }, 2000));
    EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1}));
}

}  // namespace

namespace {

TEST(EnetTransportTest, SendsReachTheRightClientAfterOthersLeaveOutOfOrderAndNewOnesJoin) {
    // Connections are kept in id order with the closed ones at the front dropped: closing the middle
    // one, then the first, then joining anew must leave every id pointing at its own client.
    engine::Log log;
    engine::LogCapture capture(log);
    Endpoint server(log);
    server.transport.SetSettings({.maxPlayers = 8});
    server.transport.SetConnectionData({.port = 0, .listenAddress = "127.0.0.1"});
    ASSERT_TRUE(server.transport.StartServer());
    std::vector<std::unique_ptr<Endpoint>> clients;
    auto join = [&] {
        auto& client = clients.emplace_back(std::make_unique<Endpoint>(log));
        client->transport.SetConnectionData({.address = "127.0.0.1", .port = server.transport.BoundPort()});
        EXPECT_TRUE(client->transport.StartClient());
        // Read before the server is pumped again. Events enter the record only in Pump, so this
        // connection cannot be in the count yet.
        const size_t before = server.Count(TransportEventType::Connected);
        EXPECT_TRUE(PumpUntil({&server, client.get()}, [&] {
            return server.Count(TransportEventType::Connected) == before + 1 &&
                   client->Count(TransportEventType::Connected) == 1;
        }));
        // The server's latest event is the connection just awaited, so it carries the new client's
        // id.
        return server.seen.back().connection;
    };
    auto close = [&](ConnectionId id, Endpoint& client) {
        // The server starts the close, and the wait lasts until the client has seen it.
        server.transport.DisconnectRemote(id);
        EXPECT_TRUE(PumpUntil({&server, &client},
                              [&] { return client.Count(TransportEventType::Disconnected) == 1; }));
    };
    // Declarators are initialised from left to right, so first, second and third belong to
    // clients[0], clients[1] and clients[2].
    const ConnectionId first = join(), second = join(), third = join();
    // Closing the middle one leaves a gap behind a live connection; closing the first then frees
    // the front, both closed entries together.
    close(second, *clients[1]);
    close(first, *clients[0]);
    const ConnectionId fourth = join();
    // Three joined, two left and one joined: the third and the fourth remain.
    EXPECT_EQ(server.transport.ConnectionCount(), 2u);

    // Sending to an id that has gone must be harmless and must not reach whichever client now sits
    // in its old place.
    for (ConnectionId gone : {first, second})
        server.transport.Send(gone, Channel::Reliable, Pattern(gone, 8));
    server.transport.Send(third, Channel::Reliable, Pattern(3, 8));
    server.transport.Send(fourth, Channel::Reliable, Pattern(4, 8));
    ASSERT_TRUE(PumpUntil({&server, clients[2].get(), clients[3].get()}, [&] {
        return clients[2]->Data(Channel::Reliable).size() == 1 &&
               clients[3]->Data(Channel::Reliable).size() == 1;
    }));
    // Each live client got a single message, and its pattern names the client it was meant for. A
    // lookup that was off by one would swap or lose them.
    EXPECT_EQ(clients[2]->Data(Channel::Reliable)[0]->payload, Pattern(3, 8));
    EXPECT_EQ(clients[3]->Data(Channel::Reliable)[0]->payload, Pattern(4, 8));
    for (size_t c : {0u, 1u}) EXPECT_TRUE(clients[c]->Data(Channel::Reliable).empty());
}

}  // namespace
