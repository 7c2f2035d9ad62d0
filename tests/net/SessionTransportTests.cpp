// The main session behaviours, run over both transports: the stepped in-memory network and ENet on
// 127.0.0.1 (real sockets; every wait is bounded by a frame count).

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/NetworkSceneManager.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetTransportKind;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;

// Each TEST_P below runs once per transport kind, and the body never asks which one it got. Waits
// must therefore be on an observed condition, not on the frame in which one transport happens to
// deliver.
class SessionOverTransport : public ::testing::TestWithParam<NetTransportKind> {
protected:
    // `clients` leaves out the host: Make(3) gives a world of four peers, with the host at index 0
    // and the clients at 1 to 3.
    testsupport::NetWorldOptions Make(size_t clients) {
        auto o = Options(clients);
        o.transport = GetParam();
        return o;
    }
};

// The result becomes part of the test name, where gtest accepts only letters, digits and
// underscores. A kind other than Memory would be named "Enet", so a third one needs its own
// branch.
std::string Name(const ::testing::TestParamInfo<NetTransportKind>& info) {
    return info.param == NetTransportKind::Memory ? "Memory" : "Enet";
}

Lines Connections(engine::App& app) {
    Lines out;
    // rfind(text, 0) == 0 is a prefix test. Spawn and other lines are skipped and the order is
    // kept, so callers can compare the whole connection history exactly, duplicates included.
    for (const auto& l : TraceOf(app).lines)
        if (l.rfind("connected", 0) == 0 || l.rfind("disconnected", 0) == 0 ||
            l.rfind("client stopped", 0) == 0)
            out.push_back(l);
    return out;
}

}  // namespace

TEST_P(SessionOverTransport, HostAndThreeClientsConnectInOrder) {
    NetWorld world(Make(3));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    // The exact comparison that follows needs the host's line for the last client, so that line is
    // waited for by itself.
    ASSERT_TRUE(world.StepUntil([&] { return TraceOf(world.host()).Has("connected 3"); }));
    EXPECT_EQ(Connections(world.host()), (Lines{"connected 0", "connected 1", "connected 2", "connected 3"}));
    for (size_t i = 1; i <= 3; ++i) {
        Lines seen = TraceOf(world.app(i)).lines;
        // Exactly two lines: the placed Board spawns before the client hears of its own
        // connection, and nothing is reported about the other clients. The size is asserted first
        // because the next lines index into the list.
        ASSERT_EQ(seen.size(), 2u) << "client " << i;
        EXPECT_EQ(seen[0], "spawn Board round=0 names=0");
        EXPECT_EQ(seen[1], "connected " + std::to_string(i));
    }
}

TEST_P(SessionOverTransport, RefusalAndKickReasonsReachTheClient) {
    auto options = Make(3);
    // Copied before options.configure is replaced, so the new function can still run the earlier
    // setup first.
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        m.ConnectionApprovalCallback = [&m](const net::ConnectionApprovalRequest&,
                                            net::ConnectionApprovalResponse& r) {
            // The host counts as a connected id. Client 1 finds one id and client 2 finds two, so
            // both pass; client 3 finds three, and 3 < 3 refuses it.
            r.Approved = m.ConnectedClientsIds().size() < 3;
            r.Reason = r.Approved ? "" : "Server is full!";
        };
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    // Clients join one at a time, which fixes both their ids and the count that each approval
    // sees.
    for (size_t i = 1; i <= 2; ++i) {
        ASSERT_TRUE(world.StartClient(i));
        ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(i); }));
    }
    ASSERT_TRUE(world.StartClient(3));
    // A refused client stops listening without being told to by the test, and its reason must
    // still be readable afterwards.
    ASSERT_TRUE(world.StepUntil([&] { return !world.manager(3).IsListening(); }));
    EXPECT_EQ(world.manager(3).DisconnectReason(), "Server is full!");
    // There is no "connected 3" line: a refused client reports a disconnect without ever having
    // been connected. The kicked client further down does have one.
    EXPECT_EQ(Connections(world.app(3)), (Lines{"disconnected 3", "client stopped client"}));

    world.In(0, [&] { world.manager(0).DisconnectClient(1, "Kicked"); });
    ASSERT_TRUE(world.StepUntil([&] { return !world.manager(1).IsListening(); }));
    EXPECT_EQ(world.manager(1).DisconnectReason(), "Kicked");
    EXPECT_EQ(Connections(world.app(1)), (Lines{"connected 1", "disconnected 1", "client stopped client"}));
    EXPECT_TRUE(world.IsConnected(2));
}

TEST_P(SessionOverTransport, ValuesListsAndCallsReachEveryPeer) {
    NetWorld world(Make(3));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    TestPlayer* p = SpawnPlayer(world, 2, "P2");
    const net::ObjectId id = p->NetworkObjectId();
    // Client 2 dereferences its own copy below, so every client must hold the object before the
    // test goes on.
    ASSERT_TRUE(world.StepUntil([&] {
        for (size_t i = 1; i < world.size(); ++i)
            if (!ById<TestPlayer>(world, i, id)) return false;
        return true;
    }));
    world.In(0, [&] {
        p->score.SetValue(11);
        p->items.Add(1);
        // Writes the value that is already there; the list must still end as the single element 1
        // on every peer.
        p->items.Set(0, 1);
        p->EveryoneRpc(1);
    });
    // Client 2 owns the object and writes `speed` on its own copy, while the host wrote `score`.
    // Both directions are in flight at once.
    world.In(2, [&] {
        ById<TestPlayer>(world, 2, id)->speed.SetValue(4);
        ById<TestPlayer>(world, 2, id)->NotMeRpc(2);
    });
    ASSERT_TRUE(world.StepUntil([&] {
        // Peer 2 made the NotMe call and does not receive it, so it is done with one call where
        // the others need two.
        for (size_t i = 0; i < world.size(); ++i)
            if (ById<TestPlayer>(world, i, id)->speed.Value() != 4 ||
                CallsOf(world.app(i)).calls.size() < (i == 2 ? 1 : 2))
                return false;
        return true;
    }));
    for (size_t i = 0; i < world.size(); ++i) {
        TestPlayer* copy = ById<TestPlayer>(world, i, id);
        EXPECT_EQ(copy->score.Value(), 11);
        EXPECT_EQ(copy->items.items(), (std::vector<int>{1}));
        // A call is recorded as name, argument and sender: the host (0) passed 1, and client 2
        // passed 2.
        std::vector<Call> expected{{"Everyone", 1, 0}};
        if (i != 2) expected.push_back({"NotMe", 2, 2});
        EXPECT_EQ(CallsOf(world.app(i)).calls, expected) << "peer " << i;
    }
}

TEST_P(SessionOverTransport, SceneLoadsAndLateJoinersFollowTheHost) {
    NetWorld world(Make(2));
    // The handlers are added before anything starts, so no load event is missed. Each captures its
    // own peer's app by pointer.
    for (size_t i = 0; i < world.size(); ++i)
        world.manager(i).SceneManager().OnLoadEventCompleted.Add(
            [app = &world.app(i)](const std::string& s, const std::vector<net::ClientId>& done,
                                  const std::vector<net::ClientId>&) {
                TraceOf(*app).Add("all loaded " + s + " " + std::to_string(done.size()));
            });
    ASSERT_TRUE(world.StartHost());
    ASSERT_TRUE(world.StartClient(1));
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }));
    world.In(0, [&] { world.manager(0).SceneManager().LoadScene("Arena"); });
    // The 2 counts the peers that finished loading, the host and client 1. Client 2 has not
    // started yet.
    ASSERT_TRUE(world.StepUntil([&] { return TraceOf(world.app(1)).Has("all loaded Arena 2"); }));
    EXPECT_TRUE(TraceOf(world.host()).Has("all loaded Arena 2"));
    world.In(0, [&] { Find<TestBoard>(world, 0, "Board")->round.SetValue(8); });
    world.StepFrames(3);
    ASSERT_TRUE(world.StartClient(2));
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(2); }));
    // Nothing is stepped after IsConnected(2), so a late joiner must already have the scene and
    // the changed Board value by the time it counts as connected.
    EXPECT_EQ(world.app(2).sceneManager().activeSceneName(), "Arena");
    EXPECT_EQ(Find<TestBoard>(world, 2, "Board")->round.Value(), 8);
}

TEST_P(SessionOverTransport, ClientsShareTheServerClock) {
    auto options = Make(2);
    // One offset per peer, host first. They dwarf the 0.05 tolerance, so a client that returned
    // its own uncorrected clock would fail.
    options.clockOffsets = {0, 50, -20};
    NetWorld world(options);
    ASSERT_TRUE(world.ConnectAll());
    world.StepFrames(100);
    for (size_t i = 1; i < world.size(); ++i)
        EXPECT_NEAR(world.manager(i).ServerTime(), world.manager(0).ServerTime(), 0.05) << "client " << i;
}

// Each test appears under both names, for example
// Transports/SessionOverTransport.ClientsShareTheServerClock/Memory and the same ending in /Enet.
INSTANTIATE_TEST_SUITE_P(Transports, SessionOverTransport,
                         ::testing::Values(NetTransportKind::Memory, NetTransportKind::Enet), Name);
