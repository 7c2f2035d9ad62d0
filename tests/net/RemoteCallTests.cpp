/*
 * Makes remote calls between a host and its clients in one process and checks which peers run
 * them, with which sender, in what order, and when they are refused, held or dropped. A test calls
 * inside world.In for the sending peer, steps frames to carry the packets, then reads each app's
 * call record or trace. Peer 0 is the host, and client ids are compared directly with peer
 * indexes, so the two must match. The last tests put a transport of their own under the client to
 * make a call overtake its spawn.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "engine/log/Log.h"
#include "net/MessageKind.h"
#include "net/RpcDispatcher.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;

// Host and three clients in "Arena" with a TestPlayer owned by client 2.
struct CallWorld {
    NetWorld world{Options(3)};
    net::ObjectId player = 0;
    // Uses EXPECT because the fatal ASSERT macros cannot be used in a constructor. A failed spawn
    // leaves `player` at 0.
    CallWorld() {
        world.LoadSceneEverywhere("Arena");
        EXPECT_TRUE(world.ConnectAll());
        TestPlayer* p = SpawnPlayer(world, 2, "P2");
        player = p ? p->NetworkObjectId() : 0;
        world.StepFrames(3);
        for (size_t i = 0; i < world.size(); ++i) CallsOf(world.app(i)).calls.clear();
    }
    // Dereferences without a check, so the player must already exist on peer `i`; the
    // constructor's three frames bring it there.
    TestPlayer& at(size_t i) { return *ById<TestPlayer>(world, i, player); }
    // Which peers ran the call `name`, and the sender each of them saw.
    std::map<size_t, net::ClientId> Ran(const std::string& name) {
        std::map<size_t, net::ClientId> out;
        // One entry per peer: a call that ran twice on a peer shows once, with the last sender.
        // Tests that care about repeats use Count or compare the whole record.
        for (size_t i = 0; i < world.size(); ++i)
            for (const Call& c : CallsOf(world.app(i)).calls)
                if (c.name == name) out[i] = c.sender;
        return out;
    }
};

}  // namespace

TEST(RemoteCallTests, EachTargetReachesExactlyItsPeersWithTheOriginalSender) {
    struct Case {
        const char* name;
        size_t from;
        std::function<void(TestPlayer&)> call;
        std::set<size_t> expected;
    };
    using P = net::RpcParams;
    // The sets hold peer indexes. The host is server and client at once, so ClientsAndHost
    // includes peer 0 while NotServer leaves it out, even when the host itself calls. NotMe leaves
    // out whoever called: {0, 2, 3} from client 1, {1, 2, 3} from the host.
    const std::vector<Case> cases = {
        {"ToServer", 1, [](TestPlayer& p) { p.ToServerRpc(1); }, {0}},
        {"ToServer", 0, [](TestPlayer& p) { p.ToServerRpc(1); }, {0}},
        {"OwnerToServer", 2, [](TestPlayer& p) { p.OwnerToServerRpc(1); }, {0}},
        {"ToOwner", 0, [](TestPlayer& p) { p.ToOwnerRpc(1); }, {2}},
        {"Everyone", 1, [](TestPlayer& p) { p.EveryoneRpc(1); }, {0, 1, 2, 3}},
        {"Everyone", 0, [](TestPlayer& p) { p.EveryoneRpc(1); }, {0, 1, 2, 3}},
        {"NotServer", 3, [](TestPlayer& p) { p.NotServerRpc(1); }, {1, 2, 3}},
        {"NotServer", 0, [](TestPlayer& p) { p.NotServerRpc(1); }, {1, 2, 3}},
        {"ClientsAndHost", 0, [](TestPlayer& p) { p.ClientsAndHostRpc(1); }, {0, 1, 2, 3}},
        {"NotMe", 1, [](TestPlayer& p) { p.NotMeRpc(1); }, {0, 2, 3}},
        {"NotMe", 0, [](TestPlayer& p) { p.NotMeRpc(1); }, {1, 2, 3}},
        {"Specified",
         0,
         [](TestPlayer& p) {
             p.SpecifiedRpc(1, P::To({0, 2}));
         },
         {0, 2}},
        {"Specified", 0, [](TestPlayer& p) { p.SpecifiedRpc(1, P::To(3)); }, {3}},
    };
    CallWorld w;
    for (const Case& c : cases) {
        // All cases share one world, so calls left from the case before, which may have the same
        // name, must go first.
        for (size_t i = 0; i < w.world.size(); ++i) CallsOf(w.world.app(i)).calls.clear();
        w.world.In(c.from, [&] { c.call(w.at(c.from)); });
        // A client's call to other clients passes through the host, so it needs more than one hop
        // before the result is read.
        w.world.StepFrames(3);
        std::map<size_t, net::ClientId> ran = w.Ran(c.name);
        std::set<size_t> peers;
        for (auto& [peer, sender] : ran) {
            peers.insert(peer);
            // A relayed call must still name the peer that made it, not the host that passed it
            // on.
            EXPECT_EQ(sender, c.from) << c.name << " from " << c.from << " as seen on peer " << peer;
        }
        EXPECT_EQ(peers, c.expected) << c.name << " from " << c.from;
    }
}

TEST(RemoteCallTests, ACallerThatIsATargetRunsTheCallInsideTheSend) {
    CallWorld w;
    w.world.In(1, [&] { w.at(1).EveryoneRpc(5); });
    // No frame has been stepped, so this record can only come from the send itself. The host is a
    // target too but has nothing yet, as its copy is still to be delivered.
    EXPECT_EQ(CallsOf(w.world.app(1)).calls, (std::vector<Call>{{"Everyone", 5, 1}}));
    EXPECT_TRUE(CallsOf(w.world.host()).calls.empty());
    w.world.In(0, [&] { w.at(0).ClientsAndHostRpc(6); });
    EXPECT_EQ(CallsOf(w.world.host()).calls.back(), (Call{"ClientsAndHost", 6, 0}));
}

TEST(RemoteCallTests, CallsReachDisabledComponents) {
    CallWorld w;
    w.world.In(3, [&] { w.at(3).SetEnabled(false); });
    w.world.In(0, [&] { w.at(0).EveryoneRpc(2); });
    w.world.StepFrames(3);
    EXPECT_EQ(CallsOf(w.world.app(3)).Count("Everyone"), 1u);
}

TEST(RemoteCallTests, ClientsCannotSendOrForgeCallsTheyMayNotSend) {
    CallWorld w;
    engine::LogCapture clientLog(w.world.app(1).log());
    engine::LogCapture hostLog(w.world.host().log());
    // Refused at the source: only the server sends this, only the owner (client 2) that one.
    w.world.In(1, [&] {
        w.at(1).ClientsAndHostRpc(1);
        w.at(1).OwnerToServerRpc(1);
    });
    EXPECT_TRUE(clientLog.Contains("only the server may send it"));
    EXPECT_TRUE(clientLog.Contains("only the owner may send it"));
    // Forged by hand: the host takes the sender from the connection and refuses both.
    auto forge = [&](const char* call) { ForgeCall(w.world.manager(1).Context(), w.player, call, 13); };
    w.world.In(1, [&] {
        forge("ClientsAndHostRpc");
        forge("OwnerToServerRpc");
    });
    w.world.StepFrames(3);
    EXPECT_TRUE(hostLog.Contains("ClientsAndHostRpc on 'P2' from client 1 refused"));
    // The second refusal of the same connection is counted and summarised, not described.
    EXPECT_FALSE(hostLog.Contains("OwnerToServerRpc on 'P2' from client 1 refused"));
    // Steps past the log interval so that the summary falls due; the two extra frames make up for
    // the fraction the int cast cuts off. Of two refusals the first was described, which leaves 1
    // for the summary.
    const double interval = w.world.manager(0).config().RejectedInput.logInterval;
    w.world.StepFrames(int(interval / w.world.dt()) + 2);
    EXPECT_TRUE(hostLog.Contains("rejected 1 more messages from client 1"));
    for (size_t i = 0; i < w.world.size(); ++i) EXPECT_TRUE(CallsOf(w.world.app(i)).calls.empty()) << i;
    // Only the two forged calls count here. The two refused on client 1 were stopped before they
    // were sent.
    EXPECT_EQ(w.world.manager(0).Calls().refused(), 2u);
}

TEST(RemoteCallTests, CallsAndValueChangesArriveInTheOrderTheyWereMade) {
    CallWorld w;
    // Values and calls alternate with no frame between them. Each trace line holds the value seen
    // while the call ran, so "announce 1 round=1" shows that the second value did not overtake the
    // first call.
    w.world.In(0, [&] {
        TestBoard& board = *Find<TestBoard>(w.world, 0, "Board");
        board.round.SetValue(1);
        board.AnnounceRpc(1);
        board.round.SetValue(2);
        board.AnnounceRpc(2);
    });
    // And from the owner, through the host: its value change comes before its call everywhere.
    w.world.In(2, [&] {
        w.at(2).speed.SetValue(3);
        w.at(2).EveryoneRpc(3);
    });
    w.world.StepFrames(3);
    for (size_t i = 0; i < w.world.size(); ++i) {
        EXPECT_EQ(TraceOf(w.world.app(i)).With("announce"),
                  (Lines{"announce 1 round=1", "announce 2 round=2"}))
            << "peer " << i;
        EXPECT_EQ(TraceOf(w.world.app(i)).With("everyone"), (Lines{"everyone 3 speed=3"})) << "peer " << i;
    }
}

TEST(RemoteCallTests, UnreliableCallsUseTheirOwnChannel) {
    CallWorld w;
    // Every unreliable packet from the host to client 1 is lost; reliable traffic still arrives.
    net::LinkConditions lossy;
    lossy.lossProbability = 1;
    w.world.network().SetLink("host", "client1", lossy);
    w.world.In(0, [&] {
        w.at(0).UnreliableRpc(1);
        w.at(0).EveryoneRpc(1);
    });
    w.world.StepFrames(3);
    EXPECT_EQ(CallsOf(w.world.app(1)).Count("Unreliable"), 0u);
    EXPECT_EQ(CallsOf(w.world.app(1)).Count("Everyone"), 1u);
    // Client 2 has an undisturbed link and serves as the control: the call was sent, so its
    // absence on client 1 is due to the loss.
    EXPECT_EQ(CallsOf(w.world.app(2)).Count("Unreliable"), 1u);
}

TEST(RemoteCallTests, CallIdsArePositionsInTheClassTable) {
    const net::RpcTable& board = TestBoard::StaticRpcTable();
    const net::RpcDecl* report = board.FindByName(net::Hash32("ReportRpc"));
    ASSERT_NE(report, nullptr);
    // Compares pointers: both lookups must lead to the same table entry, not to two equal ones.
    EXPECT_EQ(board.FindById(report->id), report);
    EXPECT_EQ(TestPlayer::StaticRpcTable().FindByName(net::Hash32("ReportRpc")), nullptr);
    // Every call of a table has its own id, and ids past the table are no call.
    for (uint32_t id = 0; id < board.size(); ++id) EXPECT_EQ(board.FindById(id)->id, id);
    EXPECT_EQ(board.FindById(uint32_t(board.size())), nullptr);
}

namespace {

// Wraps a client's transport and, while holding, keeps back the packets that carry a spawn, so later
// packets overtake them (which a reliable channel never does by itself).
class HoldingTransport : public ForwardingTransport {
public:
    using ForwardingTransport::ForwardingTransport;
    bool holding = false;
    // Queues the held packets for Poll in the order they arrived. It leaves `holding` as it is,
    // and released packets are not examined again, so they get through even while holding is on.
    void Release() {
        for (auto& e : held_) ready_.push_back(std::move(e));
        held_.clear();
    }
    size_t heldCount() const { return held_.size(); }

    // Serves released packets before new ones. A held packet is skipped and the loop goes on,
    // because returning false would report an empty queue while the packets behind it, the ones
    // meant to overtake, were still waiting.
    bool Poll(net::TransportEvent& out) override {
        if (!ready_.empty()) {
            out = std::move(ready_.front());
            ready_.pop_front();
            return true;
        }
        while (inner().Poll(out)) {
            if (holding && out.type == net::TransportEventType::Data && CarriesSpawn(out.payload)) {
                held_.push_back(std::move(out));
                continue;
            }
            return true;
        }
        return false;
    }

private:
    // One spawn frame is enough to hold the whole packet, so other messages packed with it are
    // delayed too.
    static bool CarriesSpawn(const std::vector<uint8_t>& payload) {
        net::MessageFrameReader frames(payload);
        uint8_t kind;
        std::span<const uint8_t> body;
        while (frames.Next(kind, body))
            if (kind == uint8_t(net::MessageKind::Spawn)) return true;
        return false;
    }

    std::deque<net::TransportEvent> held_;
    std::deque<net::TransportEvent> ready_;
};

struct HeldWorld {
    NetWorld world{Options(1)};
    HoldingTransport* holder = nullptr;
    HeldWorld() {
        auto inner =
            std::make_unique<net::MemoryTransport>(world.network(), "host", "client1", &world.app(1).log());
        auto wrapper = std::make_unique<HoldingTransport>(std::move(inner));
        // Taken before the move below hands ownership to the manager; valid only while the manager
        // keeps this transport.
        holder = wrapper.get();
        // Has to come before ConnectAll, so that the connection runs through the wrapper from the
        // start.
        world.manager(1).SetTransport(std::move(wrapper));
        EXPECT_TRUE(world.ConnectAll());
    }
    // The host spawns a player, and a frame later calls it; the client gets the call first.
    net::ObjectId SpawnThenCall() {
        holder->holding = true;
        net::ObjectId id = SpawnPlayer(world, 1, "P1")->NetworkObjectId();
        // Puts the spawn and the call into different packets. In a shared packet the call would be
        // held along with the spawn.
        world.Step();
        world.In(0, [&] { ById<TestPlayer>(world, 0, id)->EveryoneRpc(8); });
        world.StepFrames(3);
        return id;
    }
};

}  // namespace

TEST(RemoteCallTests, ACallForAnObjectNotSpawnedYetWaitsForTheSpawn) {
    HeldWorld w;
    const net::ObjectId id = w.SpawnThenCall();
    // Confirms the setup: the spawn is kept back, so the call has reached a client that does not
    // know the object.
    ASSERT_EQ(w.holder->heldCount(), 1u);
    EXPECT_EQ(CallsOf(w.world.app(1)).Count("Everyone"), 0u);
    w.holder->holding = false;
    w.holder->Release();
    w.world.StepFrames(2);
    ASSERT_NE(ById<TestPlayer>(w.world, 1, id), nullptr);
    EXPECT_EQ(CallsOf(w.world.app(1)).calls, (std::vector<Call>{{"Everyone", 8, 0}}));
}

TEST(RemoteCallTests, AHeldCallIsDroppedAfterTenSeconds) {
    HeldWorld w;
    const net::ObjectId id = w.SpawnThenCall();
    engine::LogCapture capture(w.world.app(1).log());
    // Runs 10.5 seconds of frames, half a second beyond the wait, with the spawn still held.
    w.world.StepFrames(int(10.5f / w.world.dt()));
    EXPECT_TRUE(capture.Contains("waited 10 seconds"));
    w.holder->holding = false;
    w.holder->Release();
    w.world.StepFrames(2);
    // The late spawn still takes effect; only the call that waited for it is gone.
    ASSERT_NE(ById<TestPlayer>(w.world, 1, id), nullptr);
    EXPECT_EQ(CallsOf(w.world.app(1)).Count("Everyone"), 0u);
}
