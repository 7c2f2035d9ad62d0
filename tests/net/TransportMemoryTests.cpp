/*
 * Tests an in-memory network transport by moving a simulated clock by hand and comparing the
 * events each side reports. A MemoryWorld owns the network, one server and a growing set of
 * clients; building it starts nothing, so a test starts the server and clients itself. From there
 * a test sends, steps the world, and reads what the spies recorded. Messages begin with a number,
 * so loss and order are checked by comparing lists of numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "net/MemoryTransport.h"
#include "net/Wire.h"

namespace {

using net::Channel;
using net::ConnectionId;
using net::TransportEventType;

// What one transport reported, with the network time it was polled at.
struct Seen {
    TransportEventType type;
    ConnectionId connection;
    Channel channel;
    std::vector<uint8_t> payload;
    double time;
};

// Polls a transport and keeps every event it reports.
struct Spy {
    // Held by reference, so the transport has to outlive the spy.
    net::MemoryTransport& transport;
    // Kept in polling order and never cleared, so counts cover the whole test and back() is the
    // latest event.
    std::vector<Seen> seen;

    // Empties the transport's event queue. One event object is reused for every poll, so its
    // payload is copied into the record, and Now() stamps the time of polling rather than of
    // arrival.
    void Drain() {
        net::TransportEvent event;
        while (transport.Poll(event)) {
            seen.push_back({event.type, event.connection, event.channel, event.payload, transport.Now()});
        }
    }
    size_t Count(TransportEventType type) const {
        size_t n = 0;
        for (const Seen& s : seen) n += s.type == type;
        return n;
    }
    // Decodes the leading number of each data message on one channel, in arrival order. A payload
    // that cannot be read still adds a 0, so the list keeps one entry per message.
    std::vector<uint32_t> DataIndices(Channel channel) const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen) {
            if (s.type != TransportEventType::Data || s.channel != channel) continue;
            net::Reader reader(s.payload);
            uint32_t index = 0;
            // EXPECT rather than ASSERT, because ASSERT macros cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(reader.ReadVarUInt(index));
            out.push_back(index);
        }
        return out;
    }
};

// Builds a message that DataIndices can read back: the number as a varuint, then filler to reach a
// wanted size. Indexed(1, 500) is 501 bytes, one for the number and 500 of padding.
std::vector<uint8_t> Indexed(uint32_t index, size_t padding = 0) {
    net::Writer writer;
    writer.WriteVarUInt(index);
    writer.WriteBytes(std::vector<uint8_t>(padding, 0x5A));
    return std::vector<uint8_t>(writer.Data().begin(), writer.Data().end());
}

// A server on "host" and clients on one network, each drained after every step.
struct MemoryWorld {
    // Member order matters: the capture, network, transports and spies each refer to members
    // declared above them, and destruction runs in reverse, so the log and network go last.
    engine::Log log;
    engine::LogCapture capture{log};
    net::MemoryNetwork network{7};
    net::MemoryTransport server{network, "host", "host", &log};
    // Held through pointers so that a transport keeps its address when the vector grows; the spies
    // and the references returned by AddClient depend on that.
    std::vector<std::unique_ptr<net::MemoryTransport>> clients;
    Spy serverSpy{server};
    std::vector<std::unique_ptr<Spy>> clientSpies;

    // Adds a client and its spy at the same index, without starting it, so settings can still be
    // applied first. The name is also what SetLink uses as the client's end of a link.
    net::MemoryTransport& AddClient(const std::string& name, const std::string& address = "host") {
        clients.push_back(std::make_unique<net::MemoryTransport>(network, address, name, &log));
        clientSpies.push_back(std::make_unique<Spy>(Spy{*clients.back(), {}}));
        return *clients.back();
    }
    Spy& ClientSpy(size_t i) { return *clientSpies.at(i); }

    // The order is essential: flushing first puts queued sends on the network before time moves,
    // and draining last records what became due at the new time.
    void Step(double seconds) {
        server.Flush();
        for (auto& c : clients) c->Flush();
        network.Advance(seconds);
        serverSpy.Drain();
        for (auto& s : clientSpies) s->Drain();
    }
    void StepFor(double seconds, double dt = 0.01) {
        // The tolerance stops an extra step when repeated additions of dt land just under the
        // target. A duration that is not a multiple of dt is rounded up: 0.025 takes three steps
        // of 0.01.
        for (double t = 0; t < seconds - 1e-9; t += dt) Step(dt);
    }
    // Finds the id the server gave to the nth connection it reported. The index follows connection
    // order, which matches the client index only if clients connect in the order they were added.
    // Gives 0 when there were fewer connections.
    ConnectionId ServerSideOf(size_t client) {
        size_t k = 0;
        for (const Seen& s : serverSpy.seen) {
            // The short-circuit makes k advance on Connected events only.
            if (s.type == TransportEventType::Connected && k++ == client) return s.connection;
        }
        return 0;
    }
};

TEST(MemoryTransportTest, ConnectsAfterLatencyInEachDirectionAndKeepsReliableOrder) {
    MemoryWorld world;
    world.network.SetLink("c1", "host", {.latency = 0.1});
    world.network.SetLink("host", "c1", {.latency = 0.3});
    ASSERT_TRUE(world.server.StartServer());
    auto& client = world.AddClient("c1");
    ASSERT_TRUE(client.StartClient());

    // Just under the 0.1 that the request needs to reach the server.
    world.StepFor(0.09);
    EXPECT_TRUE(world.serverSpy.seen.empty());
    world.StepFor(0.03);
    ASSERT_EQ(world.serverSpy.Count(TransportEventType::Connected), 1u);
    // The clock now reads 0.39, still short of 0.1 for the request plus 0.3 for the reply; the
    // next 0.05 passes 0.4.
    world.StepFor(0.27);
    EXPECT_EQ(world.ClientSpy(0).Count(TransportEventType::Connected), 0u);
    world.StepFor(0.05);
    ASSERT_EQ(world.ClientSpy(0).Count(TransportEventType::Connected), 1u);
    EXPECT_EQ(world.ClientSpy(0).seen[0].connection, client.ServerConnectionId());

    // Reliable messages over several frames arrive in order, each one latency after its flush.
    const double sentAt = world.network.Now();
    for (uint32_t i = 0; i < 200; ++i) {
        client.Send(client.ServerConnectionId(), Channel::Reliable, Indexed(i));
        // Flushes after messages 49, 99, 149 and 199, so ordering is tested across four batches
        // and not just within one.
        if (i % 50 == 49) world.Step(0.01);
    }
    world.StepFor(0.2);
    std::vector<uint32_t> expected(200);
    for (uint32_t i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(world.serverSpy.DataIndices(Channel::Reliable), expected);
    for (const Seen& s : world.serverSpy.seen) {
        if (s.type == TransportEventType::Data) {
            // sentAt precedes the first flush, so it is a lower bound for every message; the 1e-9
            // absorbs rounding in the summed clock.
            EXPECT_GE(s.time, sentAt + 0.1 - 1e-9);
        }
    }
    // Lowering the latency mid-stream must not let later reliable packets overtake earlier ones.
    world.network.SetLink("host", "c1", {.latency = 0.5});
    const ConnectionId toClient = world.ServerSideOf(0);
    world.server.Send(toClient, Channel::Reliable, Indexed(1));
    // Puts message 1 on its way under the 0.5 latency before the link changes. Message 2 then
    // leaves with no latency and would arrive first if order were not enforced.
    world.Step(0.01);
    world.network.SetLink("host", "c1", {.latency = 0.0});
    world.server.Send(toClient, Channel::Reliable, Indexed(2));
    world.StepFor(0.6);
    EXPECT_EQ(world.ClientSpy(0).DataIndices(Channel::Reliable), (std::vector<uint32_t>{1, 2}));
}

// Unreliable traffic under loss and jitter, with reliable messages interleaved; returns what the
// server received, in order of arrival.
std::vector<Seen> RunLossyExchange(uint64_t seed) {
    MemoryWorld world;
    // Seeded before any traffic, so the whole exchange, connecting included, depends on this seed.
    world.network.Seed(seed);
    // Only the direction to the server is made lossy. The jitter spans several 0.01 steps, so
    // messages flushed in different steps can change places.
    world.network.SetLink("c1", "host", {.latency = 0.02, .lossProbability = 0.3, .reorderJitter = 0.05});
    EXPECT_TRUE(world.server.StartServer());
    auto& client = world.AddClient("c1");
    EXPECT_TRUE(client.StartClient());
    world.StepFor(0.1);
    for (uint32_t i = 0; i < 1000; ++i) {
        client.Send(client.ServerConnectionId(), Channel::Unreliable, Indexed(i));
        // Every tenth round adds a reliable message, numbered 0 to 99 on its own, so a gap in that
        // channel shows directly.
        if (i % 10 == 0) client.Send(client.ServerConnectionId(), Channel::Reliable, Indexed(i / 10));
        if (i % 20 == 19) world.Step(0.01);
    }
    // Longer than latency and jitter together, so the last messages can still arrive.
    world.StepFor(0.2);
    return world.serverSpy.seen;
}

TEST(MemoryTransportTest, UnreliableChannelLosesAndReordersDeterministicallyReliableStaysWhole) {
    const std::vector<Seen> run = RunLossyExchange(99);
    MemoryWorld probe;  // only for the spy's decoding helpers
    // Nothing is drained here; the spy is filled with the recorded events and only decodes them.
    Spy spy{probe.server, run};

    const auto unreliable = spy.DataIndices(Channel::Unreliable);
    // A loss of 0.3 leaves about 700 of 1000 messages. The bounds are wide enough that ordinary
    // random variation does not fail the test.
    EXPECT_GT(unreliable.size(), 600u);
    EXPECT_LT(unreliable.size(), 800u);
    EXPECT_FALSE(std::is_sorted(unreliable.begin(), unreliable.end()));

    std::vector<uint32_t> reliableExpected(100);
    for (uint32_t i = 0; i < 100; ++i) reliableExpected[i] = i;
    EXPECT_EQ(spy.DataIndices(Channel::Reliable), reliableExpected);

    // The same seed gives the same arrivals; another seed does not.
    const std::vector<Seen> again = RunLossyExchange(99);
    const std::vector<Seen> other = RunLossyExchange(100);
    EXPECT_EQ((Spy{probe.server, again}).DataIndices(Channel::Unreliable), unreliable);
    EXPECT_NE((Spy{probe.server, other}).DataIndices(Channel::Unreliable), unreliable);
}

TEST(MemoryTransportTest, ConnectToUnknownAddressEndsInDisconnectedAfterTheTimeout) {
    MemoryWorld world;
    auto& client = world.AddClient("c1", "nobody");
    // Applied before StartClient, so the attempt begins with the two-second timeout.
    client.SetSettings({.connectTimeout = 2.0});
    ASSERT_TRUE(client.StartClient());
    world.StepFor(1.99);
    EXPECT_TRUE(world.ClientSpy(0).seen.empty());
    world.StepFor(0.02);
    // The whole list has one entry, so the timeout is reported once and without a separate failure
    // event.
    ASSERT_EQ(world.ClientSpy(0).seen.size(), 1u);
    EXPECT_EQ(world.ClientSpy(0).seen[0].type, TransportEventType::Disconnected);
    EXPECT_EQ(world.ClientSpy(0).seen[0].connection, client.ServerConnectionId());

    // The transport can try again, for example once a server listens there.
    client.Shutdown();
    // This server is outside the world, so Step neither flushes nor polls it; the connection must
    // complete without those calls.
    net::MemoryTransport late(world.network, "nobody", "late", &world.log);
    ASSERT_TRUE(late.StartServer());
    ASSERT_TRUE(client.StartClient());
    world.StepFor(0.05);
    EXPECT_EQ(world.ClientSpy(0).Count(TransportEventType::Connected), 1u);
}

TEST(MemoryTransportTest, ShutdownIsSeenByPeersAfterWhatWasFlushedAndDiscardsTheRest) {
    MemoryWorld world;
    world.network.SetDefaultLink({.latency = 0.05});
    ASSERT_TRUE(world.server.StartServer());
    auto& a = world.AddClient("a");
    auto& b = world.AddClient("b");
    ASSERT_TRUE(a.StartClient());
    ASSERT_TRUE(b.StartClient());
    world.StepFor(0.2);
    ASSERT_EQ(world.serverSpy.Count(TransportEventType::Connected), 2u);

    // Client a leaves: one flushed message arrives, the unflushed one does not, then the close.
    a.Send(a.ServerConnectionId(), Channel::Reliable, Indexed(1));
    // Separates the two messages: 1 is on the network before the shutdown, while 2 is still queued
    // and must be discarded.
    a.Flush();
    a.Send(a.ServerConnectionId(), Channel::Reliable, Indexed(2));
    a.Shutdown();
    a.Shutdown();  // idempotent
    world.StepFor(0.1);
    const ConnectionId aOnServer = world.ServerSideOf(0);
    // Two connections, one message and one close.
    ASSERT_GE(world.serverSpy.seen.size(), 4u);
    EXPECT_EQ(world.serverSpy.DataIndices(Channel::Reliable), (std::vector<uint32_t>{1}));
    EXPECT_EQ(world.serverSpy.seen.back().type, TransportEventType::Disconnected);
    EXPECT_EQ(world.serverSpy.seen.back().connection, aOnServer);
    EXPECT_TRUE(world.ClientSpy(0).seen.size() == 1u);  // a itself reports nothing after Shutdown

    // The server goes away: b hears it one latency later.
    const double closedAt = world.network.Now();
    world.server.Shutdown();
    world.StepFor(0.1);
    ASSERT_EQ(world.ClientSpy(1).Count(TransportEventType::Disconnected), 1u);
    // Events are noticed only at steps of 0.01, so the close may be seen up to one step late; the
    // extra 0.001 covers rounding.
    EXPECT_NEAR(world.ClientSpy(1).seen.back().time, closedAt + 0.05, 0.011);
    EXPECT_EQ(world.network.InFlight(), 0u);
}

TEST(MemoryTransportTest, DisconnectRemoteDeliversWhatWasQueuedThenCloses) {
    MemoryWorld world;
    world.network.SetDefaultLink({.latency = 0.02});
    ASSERT_TRUE(world.server.StartServer());
    auto& a = world.AddClient("a");
    auto& b = world.AddClient("b");
    ASSERT_TRUE(a.StartClient());
    ASSERT_TRUE(b.StartClient());
    world.StepFor(0.1);
    const ConnectionId aId = world.ServerSideOf(0);
    const ConnectionId bId = world.ServerSideOf(1);
    ASSERT_NE(aId, bId);

    world.server.Send(aId, Channel::Reliable, Indexed(7));
    world.server.Send(bId, Channel::Reliable, Indexed(8));
    // No step has run since the sends, so message 7 is still queued here and the disconnect itself
    // must see it delivered before the close.
    world.server.DisconnectRemote(aId);
    world.server.Send(aId, Channel::Reliable, Indexed(9));  // dropped: a is gone
    world.server.DisconnectRemote(12345);                   // unknown: no-op
    world.StepFor(0.1);

    EXPECT_EQ(world.ClientSpy(0).DataIndices(Channel::Reliable), (std::vector<uint32_t>{7}));
    EXPECT_EQ(world.ClientSpy(0).seen.back().type, TransportEventType::Disconnected);
    EXPECT_EQ(world.ClientSpy(1).DataIndices(Channel::Reliable), (std::vector<uint32_t>{8}));
    EXPECT_EQ(world.ClientSpy(1).Count(TransportEventType::Disconnected), 0u);
    // The server sees the connection end exactly once.
    EXPECT_EQ(world.serverSpy.Count(TransportEventType::Disconnected), 1u);
    // Only b remains.
    EXPECT_EQ(world.server.ConnectionCount(), 1u);
    EXPECT_EQ(world.serverSpy.Count(TransportEventType::TransportFailure), 0u);
}

TEST(MemoryTransportTest, RefusesOversizedAndOverQueuedSendsUntilTheLimitsAreRaised) {
    MemoryWorld world;
    ASSERT_TRUE(world.server.StartServer());
    auto& client = world.AddClient("c1");
    client.SetSettings({.maxPayloadSize = 1000, .maxQueueSize = 3});
    ASSERT_TRUE(client.StartClient());
    world.StepFor(0.02);
    const ConnectionId server = client.ServerConnectionId();

    // The 2001 bytes exceed the limit of 1000. The refused message must take no queue slot,
    // because 2, 3 and 4 then fill all three and only 5 is turned away, which makes two failures.
    client.Send(server, Channel::Reliable, Indexed(1, 2000));
    for (uint32_t i = 2; i <= 5; ++i) client.Send(server, Channel::Reliable, Indexed(i));
    world.Step(0.01);
    EXPECT_EQ(world.ClientSpy(0).Count(TransportEventType::TransportFailure), 2u);
    EXPECT_TRUE(world.capture.Contains(engine::LogLevel::Error, "larger than the maximum payload"));
    EXPECT_TRUE(world.capture.Contains(engine::LogLevel::Error, "send queue full"));
    EXPECT_EQ(world.serverSpy.DataIndices(Channel::Reliable), (std::vector<uint32_t>{2, 3, 4}));

    // Raised at run time on both sides, a 200 kB message goes through whole.
    client.SetSettings({.maxPayloadSize = 256 * 1024, .maxQueueSize = 3});
    // The receiver enforces its own limit, so raising only the sender's would not be enough. The
    // payload is 204801 bytes, below 262144.
    world.server.SetSettings({.maxPayloadSize = 256 * 1024});
    client.Send(server, Channel::Reliable, Indexed(6, 200 * 1024));
    world.Step(0.01);
    ASSERT_EQ(world.serverSpy.DataIndices(Channel::Reliable).back(), 6u);
    EXPECT_EQ(world.serverSpy.seen.back().payload.size(), Indexed(6, 200 * 1024).size());
    EXPECT_EQ(world.ClientSpy(0).Count(TransportEventType::Disconnected), 0u);
}

TEST(MemoryTransportTest, ARecipientWithASmallerLimitDropsTheReliableStream) {
    MemoryWorld world;
    world.server.SetSettings({.maxPayloadSize = 100});
    ASSERT_TRUE(world.server.StartServer());
    auto& client = world.AddClient("c1");
    ASSERT_TRUE(client.StartClient());
    world.StepFor(0.02);
    // The client keeps its default limit and lets the 501 bytes out; the server's limit of 100
    // refuses them on arrival. The connection then ends on both sides instead of continuing with a
    // message missing.
    client.Send(client.ServerConnectionId(), Channel::Reliable, Indexed(1, 500));
    world.StepFor(0.02);
    EXPECT_EQ(world.serverSpy.Count(TransportEventType::Data), 0u);
    EXPECT_EQ(world.serverSpy.Count(TransportEventType::Disconnected), 1u);
    EXPECT_EQ(world.ClientSpy(0).Count(TransportEventType::Disconnected), 1u);
    EXPECT_TRUE(world.capture.Contains(engine::LogLevel::Error, "dropped a"));
}

TEST(MemoryTransportTest, SecondServerOnATakenAddressFails) {
    MemoryWorld world;
    ASSERT_TRUE(world.server.StartServer());
    net::MemoryTransport second(world.network, "host", "second", &world.log);
    EXPECT_FALSE(second.StartServer());
    net::TransportEvent event;
    // The refusal is reported twice, by the return value and as an event that can be polled
    // although the transport never started.
    ASSERT_TRUE(second.Poll(event));
    EXPECT_EQ(event.type, TransportEventType::TransportFailure);
    EXPECT_TRUE(world.capture.Contains("already in use"));
}

}  // namespace
