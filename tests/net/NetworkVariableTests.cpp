/*
 * Checks replicated variables and lists: who may write, who may read, and which change notices
 * each peer gets, in what order. Handlers on each peer add text lines to that peer's own trace,
 * and the tests compare whole traces, so a missing, repeated or reordered notice fails as surely
 * as a wrong value. Peer 0 is the host and 1 to 3 are clients. Watchers must be attached before
 * the writes they are to record, and frames must be stepped before other peers are checked.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/MessageKind.h"
#include "net/NetworkList.h"
#include "net/NetworkVariable.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;

// The shared world, watching the board's round.
struct RoundWorld : ArenaWorld {
    // Records the board's round changes on every peer as "round a->b".
    void WatchRound() {
        // The handlers outlive this loop, so each captures its app pointer by value; a reference
        // to the loop's local would dangle by the time a change arrives.
        for (size_t i = 0; i < world.size(); ++i) {
            engine::App* app = &world.app(i);
            board(i).round.OnValueChanged.Add([app](const int& before, const int& after) {
                TraceOf(*app).Add("round " + std::to_string(before) + "->" + std::to_string(after));
            });
        }
    }
    // The prefix selects one watcher's lines, which is why the watchers start theirs with
    // different words: round, speed and list.
    Lines Seen(size_t i, const std::string& prefix) { return TraceOf(world.app(i)).With(prefix); }
};

}  // namespace

TEST(NetworkVariableTests, ServerWritesNotifyEveryPeerAndSynchronouslyOnTheWriter) {
    RoundWorld w;
    w.WatchRound();
    w.world.In(0, [&] { w.board(0).round.SetValue(4); });
    // The writer's handlers ran inside the write.
    EXPECT_EQ(w.Seen(0, "round"), (Lines{"round 0->4"}));
    // An equal value is not a change: no notice, nothing sent.
    w.world.In(0, [&] { w.board(0).round = 4; });
    w.world.StepFrames(2);
    // Each peer must hold exactly one line. Had the repeated 4 counted as a change, a second line,
    // "round 4->4", would appear.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Seen(i, "round"), (Lines{"round 0->4"})) << "peer " << i;
        EXPECT_EQ(w.board(i).round.Value(), 4);
    }
}

TEST(NetworkVariableTests, AWriteWithoutPermissionChangesNothingAndSaysSo) {
    RoundWorld w;
    w.WatchRound();
    engine::LogCapture capture(w.world.app(2).log());
    w.world.In(2, [&] { w.board(2).round.SetValue(9); });
    w.world.StepFrames(2);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "no permission"));
    // The loop includes peer 2, so the refused write must not show even locally: its value stays 0
    // and its own handler does not run.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.board(i).round.Value(), 0);
        EXPECT_TRUE(w.Seen(i, "round").empty());
    }
}

TEST(NetworkVariableTests, OwnerWrittenValuesTravelThroughTheHostToEveryone) {
    RoundWorld w;
    TestPlayer* hostCopy = SpawnPlayer(w.world, 1, "P1");
    ASSERT_NE(hostCopy, nullptr);
    const net::ObjectId id = hostCopy->NetworkObjectId();
    // Every peer needs its copy of the player before the handlers can be attached through ById.
    w.world.StepFrames(2);
    for (size_t i = 0; i < 4; ++i) {
        engine::App* app = &w.world.app(i);
        ById<TestPlayer>(w.world, i, id)->speed.OnValueChanged.Add([app](const float&, const float& now) {
            // The cast to int keeps the text short: 7.0f becomes "speed 7", where std::to_string
            // on the float would give "7.000000".
            TraceOf(*app).Add("speed " + std::to_string(int(now)));
        });
    }
    w.world.In(1, [&] { ById<TestPlayer>(w.world, 1, id)->speed.SetValue(7); });
    EXPECT_EQ(w.Seen(1, "speed"), (Lines{"speed 7"}));
    // Neither another client nor the host may write the owner's value.
    engine::LogCapture hostLog(w.world.host().log());
    // Both writes come before the owner's 7 has been sent on by a step, so they compete with it in
    // the same frame. The traces below must still hold only 7, with no 1 or 2.
    w.world.In(0, [&] { hostCopy->speed.SetValue(1); });
    w.world.In(2, [&] { ById<TestPlayer>(w.world, 2, id)->speed.SetValue(2); });
    EXPECT_TRUE(hostLog.Contains("no permission"));
    w.world.StepFrames(3);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Seen(i, "speed"), (Lines{"speed 7"})) << "peer " << i;
        EXPECT_EQ(ById<TestPlayer>(w.world, i, id)->speed.Value(), 7.0f);
    }
}

TEST(NetworkVariableTests, AForgedOwnerWriteIsDroppedByTheHost) {
    RoundWorld w;
    TestPlayer* hostCopy = SpawnPlayer(w.world, 1, "P1");
    const net::ObjectId id = hostCopy->NetworkObjectId();
    w.world.StepFrames(2);
    // Client 2 sends the change message for client 1's value by hand.
    w.world.In(2, [&] { ForgeValueChange(w.world.manager(2).Context(), id, "speed", 66); });
    engine::LogCapture hostLog(w.world.host().log());
    w.world.StepFrames(3);
    EXPECT_TRUE(hostLog.Contains("client 2 may not write it"));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ById<TestPlayer>(w.world, i, id)->speed.Value(), 0.0f);
}

TEST(NetworkVariableTests, OwnerReadValuesReachOnlyTheOwnerAndFollowOwnership) {
    RoundWorld w;
    TestPlayer* hostCopy = SpawnPlayer(w.world, 1, "P1");
    const net::ObjectId id = hostCopy->NetworkObjectId();
    w.world.In(0, [&] { hostCopy->secret.SetValue(42); });
    w.world.StepFrames(2);
    // The host writes 42 while client 1 is the owner, so client 1 reads 42 and client 2 still has
    // the default 0.
    EXPECT_EQ(ById<TestPlayer>(w.world, 1, id)->secret.Value(), 42);
    EXPECT_EQ(ById<TestPlayer>(w.world, 2, id)->secret.Value(), 0);
    w.world.In(0, [&] { hostCopy->GetNetworkObject()->ChangeOwnership(2); });
    w.world.StepFrames(2);
    // The value is not written again after the handover. The new owner must get the existing 42
    // through the ownership change, while client 3, which never owns the player, stays at 0.
    EXPECT_EQ(ById<TestPlayer>(w.world, 2, id)->secret.Value(), 42);
    EXPECT_EQ(ById<TestPlayer>(w.world, 3, id)->secret.Value(), 0);
}

TEST(NetworkVariableTests, HandlersMayWriteAgainAndEveryPeerSeesTheSameSequence) {
    RoundWorld w;
    w.WatchRound();
    // On the host, each change below 3 asks for the next one from inside the notice.
    w.world.In(0, [&] {
        TestBoard& board = w.board(0);
        // Writing 1 leads to 2 and then 3, where the test now < 3 ends the chain. The handler is
        // on the host only, so clients must get all three steps from the network, not just the
        // final 3. The capture refers to the board itself and stays valid after this lambda
        // returns.
        board.round.OnValueChanged.Add([&board](const int&, const int& now) {
            if (now < 3) board.round.SetValue(now + 1);
        });
        board.round.SetValue(1);
    });
    w.world.StepFrames(2);
    const Lines expected{"round 0->1", "round 1->2", "round 2->3"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(w.Seen(i, "round"), expected) << "peer " << i;
}

namespace {

// Turns an event into one comparable line, such as "Value 2 bo was bob". The table is indexed by
// the numeric event type, so its order must match the enum and a new type needs an entry here.
std::string Describe(const net::NetworkListEvent<std::string>& e) {
    static const char* kinds[] = {"Add", "Insert", "Remove", "RemoveAt", "Value", "Clear", "Full"};
    std::string s = std::string(kinds[int(e.Type)]) + " " + std::to_string(e.Index) + " " + e.Value;
    if (e.Type == net::NetworkListEventType::Value) s += " was " + e.PreviousValue;
    return s;
}

void WatchNames(ArenaWorld& w) {
    for (size_t i = 0; i < w.world.size(); ++i) {
        engine::App* app = &w.world.app(i);
        w.board(i).names.OnListChanged.Add(
            [app](const net::NetworkListEvent<std::string>& e) { TraceOf(*app).Add("list " + Describe(e)); });
    }
}

}  // namespace

TEST(NetworkListTests, EveryOperationNotifiesEveryPeerInOrder) {
    RoundWorld w;
    WatchNames(w);
    // The list goes from ann, bob to ann, cy, bob; then bob becomes bo, cy leaves, dee joins at
    // index 2, and removing index 0 leaves bo, dee. That puts dee at index 1. Removing the absent
    // "nobody" returns false and adds no line.
    w.world.In(0, [&] {
        auto& names = w.board(0).names;
        names.Add("ann");
        names.Add("bob");
        names.Insert(1, "cy");
        names.Set(0, "ann");  // equal element: still a change
        names.Set(2, "bo");
        EXPECT_TRUE(names.Remove("cy"));
        EXPECT_FALSE(names.Remove("nobody"));
        names.Add("dee");
        names.RemoveAt(0);
        EXPECT_TRUE(names.Contains("dee"));
        EXPECT_EQ(names.IndexOf("dee"), 1);
    });
    const Lines beforeClear{"list Add 0 ann",           "list Add 1 bob",          "list Insert 1 cy",
                            "list Value 0 ann was ann", "list Value 2 bo was bob", "list Remove 1 cy",
                            "list Add 2 dee",           "list RemoveAt 0 ann"};
    EXPECT_EQ(w.Seen(0, "list"), beforeClear);
    // Clear runs before any frame is stepped, so the clients receive all nine events together.
    // They must replay each one, though the list ends up empty. Clear reports index -1 and an
    // empty value, hence the trailing space in the expected line.
    w.world.In(0, [&] { w.board(0).names.Clear(); });
    w.world.StepFrames(2);
    Lines all = beforeClear;
    all.push_back("list Clear -1 ");
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Seen(i, "list"), all) << "peer " << i;
        EXPECT_EQ(w.board(i).names.Count(), 0);
    }
}

TEST(NetworkListTests, HandlersMayWriteTheListAgain) {
    RoundWorld w;
    WatchNames(w);
    // The host answers every added name with its echo, from inside the notice.
    w.world.In(0, [&] {
        auto& names = w.board(0).names;
        // The '!' check stops the echo from answering itself: "a" adds "a!", which adds nothing
        // more. It reads the last character, so names added here must not be empty. Only the host
        // has this handler; the clients' echoes arrive as ordinary list changes.
        names.OnListChanged.Add([&names](const net::NetworkListEvent<std::string>& e) {
            if (e.Type == net::NetworkListEventType::Add && e.Value.back() != '!') names.Add(e.Value + "!");
        });
        names.Add("a");
        names.Add("b");
    });
    w.world.StepFrames(2);
    const Lines expected{"list Add 0 a", "list Add 1 a!", "list Add 2 b", "list Add 3 b!"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Seen(i, "list"), expected) << "peer " << i;
        // The contents are compared as well as the notices, since a list could report the right
        // events and still store its elements in another order.
        EXPECT_EQ(w.board(i).names.items(), (std::vector<std::string>{"a", "a!", "b", "b!"}));
    }
}

TEST(NetworkListTests, ClientsCannotWriteAServerList) {
    RoundWorld w;
    engine::LogCapture capture(w.world.app(3).log());
    w.world.In(3, [&] { w.board(3).names.Add("x"); });
    w.world.StepFrames(2);
    EXPECT_TRUE(capture.Contains("no permission to add"));
    // Peer 3 is included, so the refused name must not stay in the writer's own copy either.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(w.board(i).names.Count(), 0);
}
