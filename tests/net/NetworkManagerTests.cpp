/*
 * Runs a host and its clients frame by frame in one process and checks how sessions start, refuse,
 * lose and end their members. Peer 0 is the host in every test, and each session gets a new
 * NetWorld whose managers write their notices to a per-App trace, which Notices filters for
 * comparison. Tests with an approval rule wrap the configure step from Options, so the prefab and
 * the tracing stay in place. Network effects need steps to arrive, so a test acts, steps until a
 * condition holds, then compares traces, id lists and disconnect reasons.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/MemoryTransport.h"
#include "net/NetworkManager.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;

// Notices and spawns only (the trace also holds other lines).
Lines Notices(engine::App& app) {
    Lines out;
    // Searching back from position 0 matches at the start of a line only, so "despawn Board" is
    // left out and "disconnected 2" is not taken for a "connected" line.
    for (const auto& l : TraceOf(app).lines)
        if (l.rfind("spawn", 0) == 0 || l.rfind("server", 0) == 0 || l.rfind("connected", 0) == 0 ||
            l.rfind("disconnected", 0) == 0 || l.rfind("client", 0) == 0)
            out.push_back(l);
    return out;
}

// Approval as the match uses it: at most `limit` clients, the host's own included.
void LimitPlayers(net::NetworkManager& m, size_t limit) {
    // The callback is stored in the manager it refers to, while the limit is copied because it is
    // a parameter of this function.
    m.ConnectionApprovalCallback = [&m, limit](const net::ConnectionApprovalRequest&,
                                               net::ConnectionApprovalResponse& response) {
        // The applicant is not in the list yet. With a limit of 2 the host's own client sees 0 and
        // client 1 sees 1, both approved; the next sees 2 and is refused.
        response.Approved = m.ConnectedClientsIds().size() < limit;
        if (!response.Approved) response.Reason = "Server is full!";
    };
}

}  // namespace

// The scene also places a "Crate", but it has no component that writes to the trace, so "Board"
// gives the one spawn line.
TEST(NetworkManagerTests, NoticesComeInOrderOnHostAndClients) {
    NetWorld world(Options(3));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    world.StepFrames(2);  // the host hears of the last synchronisation

    // Host: placed objects spawn before the server-started notice, its own client follows at once,
    // then every client once it has synchronised.
    EXPECT_EQ(Notices(world.host()), (Lines{"spawn Board round=0 names=0", "server started", "connected 0",
                                            "connected 1", "connected 2", "connected 3"}));
    EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1, 2, 3}));
    for (size_t i = 1; i <= 3; ++i) {
        // A client's synchronisation (its scene's objects spawned) completes before its own notice.
        EXPECT_EQ(Notices(world.app(i)),
                  (Lines{"spawn Board round=0 names=0", "connected " + std::to_string(i)}))
            << "client " << i;
        // Peer index and client id coincide here, which lets the loop build its expected lines
        // from i. They part once a peer joins again.
        EXPECT_EQ(world.manager(i).LocalClientId(), i);
        EXPECT_TRUE(world.manager(i).IsClient());
        EXPECT_FALSE(world.manager(i).IsServer());
    }
    // Earlier clients learn of later joiners.
    EXPECT_EQ(world.manager(1).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1, 2, 3}));
    EXPECT_TRUE(world.manager(0).IsHost());
    EXPECT_TRUE(world.manager(0).DisconnectReason().empty());
}

TEST(NetworkManagerTests, RefusedClientGetsTheReasonThenDisconnectThenStopped) {
    auto options = Options(2);
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        LimitPlayers(m, 2);
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    ASSERT_TRUE(world.StartClient(1));
    // Client 1 must hold its place before client 2 starts, or it would not be settled which of
    // them is refused.
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }));
    ASSERT_TRUE(world.StartClient(2));
    ASSERT_TRUE(world.StepUntil([&] { return !world.manager(2).IsListening(); }));

    EXPECT_EQ(world.manager(2).DisconnectReason(), "Server is full!");
    // The refused client was given id 2 and hears of its own disconnect before it stops.
    EXPECT_EQ(Notices(world.app(2)), (Lines{"disconnected 2", "client stopped client"}));
    // The host raised no connected notice for the refused client, so it must not raise a
    // disconnected one either.
    EXPECT_FALSE(TraceOf(world.host()).Has("connected 2"));
    EXPECT_FALSE(TraceOf(world.host()).Has("disconnected 2"));
    EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1}));
}

// A client of another protocol version: its connection request is rewritten on the way out.
class OtherVersionTransport : public ForwardingTransport {
public:
    OtherVersionTransport(std::unique_ptr<net::Transport> inner, uint32_t version)
        : ForwardingTransport(std::move(inner)), version_(version) {}
    void Send(net::ConnectionId c, net::Channel ch, std::span<const uint8_t> p) override {
        // [length][kind][version][the rest]: every version here fits one byte.
        std::vector<uint8_t> payload(p.begin(), p.end());
        // The size check guards the index 2 below. Payloads that begin with another kind of
        // message pass through unchanged.
        if (payload.size() > 2 && payload[1] == uint8_t(net::MessageKind::ConnectionRequest))
            payload[2] = uint8_t(version_);
        // One byte replaced another, so the length at the front still holds.
        inner().Send(c, ch, payload);
    }

private:
    uint32_t version_;
};

TEST(NetworkManagerTests, ClientsOfAnotherProtocolVersionAreRefusedAtApproval) {
    // The higher version tried below is then at most 127, so overwriting a single byte is enough.
    static_assert(net::NetworkManager::kProtocolVersion < 127);
    // One version below and one above: the host has to refuse any difference, not just older
    // clients.
    for (const uint32_t version :
         {net::NetworkManager::kProtocolVersion - 1, net::NetworkManager::kProtocolVersion + 1}) {
        NetWorld world(Options(1));
        auto inner =
            std::make_unique<net::MemoryTransport>(world.network(), "host", "client1", &world.app(1).log());
        // The wrapper goes in before the client starts, so that its connection request already
        // passes through the rewriting Send.
        world.manager(1).SetTransport(std::make_unique<OtherVersionTransport>(std::move(inner), version));
        engine::LogCapture hostLog(world.host().log());
        ASSERT_TRUE(world.StartHost());
        ASSERT_TRUE(world.StartClient(1));
        ASSERT_TRUE(world.StepUntil([&] { return !world.manager(1).IsListening(); })) << version;

        EXPECT_EQ(world.manager(1).DisconnectReason(),
                  "Incompatible game version: the host speaks protocol " +
                      std::to_string(net::NetworkManager::kProtocolVersion) + ", this client " +
                      std::to_string(version))
            << version;
        // Even a client refused for its version has been given an id by then, as the 1 shows.
        EXPECT_EQ(Notices(world.app(1)), (Lines{"disconnected 1", "client stopped client"})) << version;
        EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0})) << version;
        EXPECT_TRUE(hostLog.Contains("speaks protocol version " + std::to_string(version))) << version;
    }
}

TEST(NetworkManagerTests, ApprovedButSynchronisingClientsCountForTheNextDecision) {
    auto options = Options(3);
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        // The host's own client takes one of the three places, leaving two for the three joiners.
        LimitPlayers(m, 3);
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    // Three joins in the same frame: the third decision sees the two approved before it.
    for (size_t i = 1; i <= 3; ++i) ASSERT_TRUE(world.StartClient(i));
    // The result is not asserted here; if the wait runs out, the checks below show which client
    // fell short.
    world.StepUntil(
        [&] { return world.IsConnected(1) && world.IsConnected(2) && !world.manager(3).IsListening(); });
    EXPECT_TRUE(world.IsConnected(1));
    EXPECT_TRUE(world.IsConnected(2));
    EXPECT_EQ(world.manager(3).DisconnectReason(), "Server is full!");
    EXPECT_EQ(world.manager(0).ConnectedClientsIds().size(), 3u);
    // Joined in the same frame, each client still learns of the other.
    for (size_t i = 1; i <= 2; ++i)
        EXPECT_EQ(world.manager(i).ConnectedClientsIds(), world.manager(0).ConnectedClientsIds()) << i;
}

TEST(NetworkManagerTests, PendingApprovalIsAppliedWhenDecided) {
    auto options = Options(1);
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        m.ConnectionApprovalCallback = [](const net::ConnectionApprovalRequest& request,
                                          net::ConnectionApprovalResponse& response) {
            // The host's own client has id 0 and is approved on the spot; any other request stays
            // undecided until the test answers it.
            response.Pending = request.ClientNetworkId != 0;
            response.Approved = request.ClientNetworkId == 0;
        };
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    ASSERT_TRUE(world.StartClient(1));
    ASSERT_TRUE(world.StepUntil([&] { return world.manager(0).PendingApproval(1) != nullptr; }));
    // Time passing must not decide the request: the client is still waiting after these frames.
    world.StepFrames(5);
    EXPECT_FALSE(world.IsConnected(1));
    net::ConnectionApprovalResponse* pending = world.manager(0).PendingApproval(1);
    // The answer is given by editing the stored response in place, and the steps that follow apply
    // it.
    pending->Approved = true;
    pending->Pending = false;
    EXPECT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }));
}

TEST(NetworkManagerTests, KickedClientGetsTheReasonAndOthersForgetIt) {
    NetWorld world(Options(3));
    ASSERT_TRUE(world.ConnectAll());
    world.StepFrames(2);
    for (size_t i = 0; i <= 3; ++i) TraceOf(world.app(i)).Clear();

    world.In(0, [&] {
        world.manager(0).DisconnectClient(2, "You were kicked");
        world.manager(0).DisconnectClient(99, "nobody");  // unknown: nothing happens
    });
    // The host forgets the client at once.
    EXPECT_EQ(Notices(world.host()), (Lines{"disconnected 2"}));
    // The host has dropped the client already, but the client learns of it only through the
    // network, which takes steps.
    ASSERT_TRUE(world.StepUntil([&] { return !world.manager(2).IsListening(); }));
    world.StepFrames(2);

    EXPECT_EQ(world.manager(2).DisconnectReason(), "You were kicked");
    EXPECT_EQ(Notices(world.app(2)), (Lines{"disconnected 2", "client stopped client"}));
    EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1, 3}));
    EXPECT_EQ(world.manager(1).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 1, 3}));
    // The remaining clients have their id list updated without a notice of their own.
    EXPECT_TRUE(Notices(world.app(1)).empty());
    // Checked again after the steps: the kicked client's own closing must not add a second
    // disconnected line.
    EXPECT_EQ(Notices(world.host()), (Lines{"disconnected 2"}));
}

TEST(NetworkManagerTests, ClientIdsAreNeverReusedWhileTheServerRuns) {
    auto options = Options(2);
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        // With the host's own client counted, there is room for one remote client at a time.
        LimitPlayers(m, 2);
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    std::vector<net::ClientId> seen;
    auto join = [&](size_t i) {
        EXPECT_TRUE(world.StartClient(i));
        // Accepted or refused, the attempt is over at this point and the client knows the id it
        // was given.
        world.StepUntil([&] { return world.IsConnected(i) || !world.manager(i).IsListening(); });
        seen.push_back(world.manager(i).LocalClientId());
    };
    join(1);  // 1
    join(2);  // refused: 2
    world.In(1, [&] { world.manager(1).Shutdown(); });
    // A count of 1 means just the host's own client is left. Without this wait the next join could
    // still find the server full.
    ASSERT_TRUE(world.StepUntil([&] { return world.manager(0).ConnectedClientsIds().size() == 1; }));
    // Peer 2 is let in this time, under id 3: its refused attempt used up id 2, and the id 1 that
    // was freed is not handed out again.
    join(2);  // 3
    world.In(2, [&] { world.manager(2).Shutdown(); });
    ASSERT_TRUE(world.StepUntil([&] { return world.manager(0).ConnectedClientsIds().size() == 1; }));
    join(1);  // 4
    EXPECT_EQ(seen, (std::vector<net::ClientId>{1, 2, 3, 4}));
    EXPECT_TRUE(world.IsConnected(1));
}

TEST(NetworkManagerTests, ShutdownIsIdempotentAndPeersSeeTheClosePromptly) {
    NetWorld world(Options(2));
    // A shutdown with nothing running changes nothing.
    world.In(1, [&] { world.manager(1).Shutdown(); });
    EXPECT_TRUE(Notices(world.app(1)).empty());
    // Connecting now also shows that the idle shutdown left the manager able to start.
    ASSERT_TRUE(world.ConnectAll());
    for (size_t i = 0; i <= 2; ++i) TraceOf(world.app(i)).Clear();

    world.In(0, [&] {
        world.manager(0).Shutdown();
        world.manager(0).Shutdown();
    });
    // The second call adds no lines, and the client half of the host stops before the server half.
    EXPECT_EQ(Notices(world.host()), (Lines{"client stopped host", "server stopped host"}));
    EXPECT_FALSE(world.manager(0).IsListening());
    // The small limit makes the clients notice the close itself instead of waiting for a long
    // silence.
    ASSERT_TRUE(world.StepUntil(
        [&] { return !world.manager(1).IsListening() && !world.manager(2).IsListening(); }, 5));
    for (size_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(Notices(world.app(i)),
                  (Lines{"disconnected " + std::to_string(i), "client stopped client"}));
        // The host gave no reason when it shut down, so none is reported.
        EXPECT_TRUE(world.manager(i).DisconnectReason().empty());
    }
    // The host can run a new session afterwards.
    EXPECT_TRUE(world.StartHost());
}

TEST(NetworkManagerTests, AClientWithNoServerStopsAfterTheConnectTimeout) {
    NetWorld world(Options(1));
    net::TransportSettings settings;
    settings.connectTimeout = 1;
    // Set before the start, so that the connection attempt runs under the short timeout.
    world.manager(1).SetTransportSettings(settings);
    ASSERT_TRUE(world.StartClient(1));
    EXPECT_TRUE(world.StepUntil([&] { return !world.manager(1).IsListening(); }, 100));
    // No server answered to assign an id, so the notice carries 0, unlike that of a refused
    // client.
    EXPECT_EQ(Notices(world.app(1)), (Lines{"disconnected 0", "client stopped client"}));
}

TEST(NetworkManagerTests, StartingTwiceOrWithoutTransportFails) {
    NetWorld world(Options(1));
    ASSERT_TRUE(world.StartHost());
    engine::LogCapture capture(world.host().log());
    // The manager already runs as host, so starting it in the other role has to fail too.
    EXPECT_FALSE(world.In(0, [&] { return world.manager(0).StartClient(); }));
    EXPECT_TRUE(capture.Contains("already running"));
    world.In(1, [&] { world.manager(1).SetTransport(nullptr); });
    // Each App has its own log, so the client's message needs a second capture.
    engine::LogCapture clientCapture(world.app(1).log());
    EXPECT_FALSE(world.StartClient(1));
    EXPECT_TRUE(clientCapture.Contains("no transport"));
}

namespace {

// Delegates to a real transport and lets the test add events of its own.
class InjectingTransport : public ForwardingTransport {
public:
    using ForwardingTransport::ForwardingTransport;
    std::vector<net::TransportEvent> pending;
    bool Poll(net::TransportEvent& out) override {
        // Added events come out first, in the order they were pushed; once they are used up, the
        // real transport is polled.
        if (!pending.empty()) {
            out = std::move(pending.front());
            pending.erase(pending.begin());
            return true;
        }
        return inner().Poll(out);
    }
};

}  // namespace

TEST(NetworkManagerTests, ATransportFailureEndsTheSessionAfterItsNotice) {
    NetWorld world(Options(1));
    auto injecting = std::make_unique<InjectingTransport>(
        std::make_unique<net::MemoryTransport>(world.network(), "host", "host", &world.host().log()));
    // Ownership moves to the manager on the next line. This plain pointer stays usable for as long
    // as the manager keeps the transport.
    InjectingTransport* transport = injecting.get();
    world.manager(0).SetTransport(std::move(injecting));
    // This line matches none of the prefixes in Notices, which is why it is checked against the
    // raw trace at the end.
    world.manager(0).OnTransportFailure.Add([&] { TraceOf(world.host()).Add("transport failure"); });
    ASSERT_TRUE(world.ConnectAll());
    engine::LogCapture capture(world.host().log());

    // A refused send names its connection: logged, and the session goes on.
    transport->pending.push_back({net::TransportEventType::TransportFailure, 1});
    // One step is enough, because the added event is polled ahead of real traffic.
    world.Step();
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "refused a message"));
    EXPECT_TRUE(world.manager(0).IsListening());

    // Clearing the trace makes the failure notice the first line, if it comes before the stop
    // notices.
    TraceOf(world.host()).Clear();
    // Connection 0 names no single peer: the transport as a whole has failed, and the session
    // ends.
    transport->pending.push_back({net::TransportEventType::TransportFailure, 0});
    world.Step();
    EXPECT_EQ(Notices(world.host()), (Lines{"client stopped host", "server stopped host"}));
    EXPECT_EQ(TraceOf(world.host()).lines.front(), "transport failure");
    // The client must still see the session close, although the host ended it because of a
    // failure.
    EXPECT_TRUE(world.StepUntil([&] { return !world.manager(1).IsListening(); }, 5));
}
