#include <gtest/gtest.h>

#include <functional>

#include "engine/log/Log.h"
#include "net/MessageKind.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

// One hostile message from a client, sent by hand.
using HostileSend = std::function<void(net::SessionContext&, net::ObjectId)>;

void SendKind(net::SessionContext& session, net::MessageKind kind) {
    const uint8_t body[] = {1, 2, 3};
    session.SendToServer(net::Channel::Reliable, kind, body);
}

}  // namespace

TEST(RejectedInputTests, AFloodIsLoggedBoundedlyAndItsSenderDroppedWhileHonestPeersPlayOn) {
    struct Case {
        const char* name;
        HostileSend send;
        const char* described;  // what the one line about it says
    };
    const std::vector<Case> cases = {
        {"call only the server may send",
         [](net::SessionContext& s, net::ObjectId id) { ForgeCall(s, id, "ClientsAndHostRpc", 13); },
         "rejected from client 1: RemoteCall ClientsAndHostRpc on 'P2' from client 1 refused: only the "
         "server may send it"},
        {"value owned by another client",
         [](net::SessionContext& s, net::ObjectId id) { ForgeValueChange(s, id, "speed", 66); },
         "client 1 may not write it"},
        {"unknown kind", [](net::SessionContext& s, net::ObjectId) { SendKind(s, net::MessageKind(200)); },
         "rejected from client 1: a message of unknown kind 200"},
        {"message only the server sends",
         [](net::SessionContext& s, net::ObjectId) { SendKind(s, net::MessageKind::Spawn); },
         "rejected from client 1: a Spawn message, which only the server sends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetWorld world(Options(3));
        world.LoadSceneEverywhere("Arena");
        ASSERT_TRUE(world.ConnectAll());
        TestPlayer* p2 = SpawnPlayer(world, 2, "P2");
        ASSERT_NE(p2, nullptr);
        const net::ObjectId id = p2->NetworkObjectId();
        world.StepFrames(3);
        engine::LogCapture hostLog(world.host().log());
        engine::LogCapture attackerLog(world.app(1).log());

        // Client 1 floods far past the threshold while client 3 keeps calling everyone.
        const uint32_t limit = world.manager(0).config().RejectedInput.disconnectAfter;
        const int frames = 40;
        for (int frame = 0; frame < frames; ++frame) {
            if (world.manager(1).IsListening())
                world.In(1, [&] {
                    for (uint32_t n = 0; n < limit; ++n) c.send(world.manager(1).Context(), id);
                });
            world.In(3, [&] { ById<TestPlayer>(world, 3, id)->EveryoneRpc(frame); });
            world.Step();
        }
        world.StepFrames(5);

        // One line names what was rejected, one the disconnect; no line per message.
        EXPECT_TRUE(hostLog.Contains(c.described));
        EXPECT_TRUE(hostLog.Contains("client 1 sent"));
        EXPECT_LE(hostLog.Count(engine::LogLevel::Warning), 3u);
        EXPECT_EQ(world.manager(1).DisconnectReason(), "Too many invalid messages");
        EXPECT_FALSE(world.manager(1).IsListening());
        EXPECT_EQ(world.manager(0).ConnectedClientsIds(), (std::vector<net::ClientId>{0, 2, 3}));
        // The honest peers saw every call of client 3 and nothing of the flood.
        for (size_t i : {0u, 2u, 3u}) {
            EXPECT_EQ(CallsOf(world.app(i)).Count("Everyone"), size_t(frames)) << i;
            EXPECT_EQ(CallsOf(world.app(i)).Count("ClientsAndHost"), 0u) << i;
            EXPECT_EQ(ById<TestPlayer>(world, i, id)->speed.Value(), 0.0f) << i;
        }
    }
}

TEST(RejectedInputTests, OneConnectionGetsADescriptionThenSummariesAtTheIntervalAndALimitPerWindow) {
    const net::RejectionLimits limits{.logInterval = 5, .window = 10, .disconnectAfter = 3};
    net::RejectionCounter counter;
    // Described first; counted quietly until the interval has passed; then one summary of them.
    EXPECT_TRUE(counter.Count(0.0, limits));
    EXPECT_FALSE(counter.Count(1.0, limits));
    EXPECT_FALSE(counter.Count(2.0, limits));
    EXPECT_EQ(counter.TakeDueSummary(4.9, limits), 0u);
    EXPECT_EQ(counter.TakeDueSummary(5.0, limits), 2u);
    EXPECT_EQ(counter.TakeDueSummary(7.0, limits), 0u);  // taken: nothing left to summarise
    // Three within the window is the limit, a fourth passes it.
    EXPECT_FALSE(counter.OverLimit(limits));
    EXPECT_FALSE(counter.Count(9.0, limits));  // within the interval after the summary line
    EXPECT_TRUE(counter.OverLimit(limits));
    // A new window starts the count again.
    EXPECT_FALSE(counter.Count(10.0, limits));
    EXPECT_FALSE(counter.OverLimit(limits));
    EXPECT_EQ(counter.TakeDueSummary(10.0, limits), 2u);
    // Once a line is due again, the next rejection is described.
    EXPECT_TRUE(counter.Count(15.0, limits));
    EXPECT_EQ(counter.total(), 6u);
}
