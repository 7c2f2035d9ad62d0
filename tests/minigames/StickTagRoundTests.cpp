// Stick tag played on its map over several peers.
#include <gtest/gtest.h>

#include <set>

#include "content/minigames/GameModes.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/HeldItems.h"
#include "game/minigames/sticktag/StickTagHandler.h"
#include "game/player/AttackHandler.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// The duration goes in through the callback so that each test picks its own round length. The
// result can be null, which is why callers assert on it before stepping.
StickTagHandler* Start(MiniGameWorld& w, int32_t seconds) {
    return w.StartRound<StickTagHandler>(modes::kStickTagGame, modes::kStickTagMap,
                                         [seconds](StickTagHandler& h) { h.gameDuration = seconds; });
}

// Lets the clock run out untouched and checks that exactly those holding a stick are eliminated.
TEST(StickTagRound, TheHoldersAtTheTimeOutAreEliminated) {
    struct Case {
        size_t players;
        size_t sticks;
        const char* next;
    };
    // Three players share one stick and four share two. After the time-out both cases have two
    // players alive, so the session goes on to another game.
    for (const Case& c : {Case{3, 1, "Game Selection"}, Case{4, 2, "Game Selection"}}) {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        MiniGameWorld w(c.players - 1, false);
        StickTagHandler* handler = Start(w, 6);
        ASSERT_NE(handler, nullptr);
        w.StepFor(0.3f);
        // The ids are noted while the round runs, since they are needed after the end to tell who
        // should be out.
        const std::set<uint64_t> holders = w.Holders(Item::ItemType::TAG_STICK);
        EXPECT_EQ(holders.size(), c.sticks);
        ASSERT_TRUE(w.StepUntilEnded<StickTagHandler>(10));
        EXPECT_TRUE(handler->isTimerOver());
        for (uint64_t id : holders) EXPECT_TRUE(w.IsOut(w.PeerOf(id))) << id;
        EXPECT_EQ(w.Alive(), int(c.players - c.sticks));
        std::string next;
        ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kStickTagMap, &next));
        EXPECT_EQ(next, c.next);
    }
}

// Raises two hits by the same holder and then plays to the time-out, to show that it is the final
// holders who go out and not the first ones.
TEST(StickTagRound, AHitPassesTheStickButNotToAHolder) {
    MiniGameWorld w(3, false);
    StickTagHandler* handler = Start(w, 8);
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.3f);
    std::set<uint64_t> holders = w.Holders(Item::ItemType::TAG_STICK);
    ASSERT_EQ(holders.size(), 2u);
    // The set is ordered and holds two ids, so its first and last elements are the two different
    // holders.
    const uint64_t a = *holders.begin(), b = *holders.rbegin();
    uint64_t free = 0;
    for (size_t p = 0; p < w.size(); ++p)
        if (!holders.count(w.id(p))) free = w.id(p);
    // The order matters. The refused hit comes first, so `a` must still have its stick for the
    // second one; had it passed to `b`, there would be nothing left for `free`.
    In(w.host(), [&] {
        AttackHandler::onHittedPlayer().Raise(a, b);     // already holding: nothing passes
        AttackHandler::onHittedPlayer().Raise(a, free);  // passes
    });
    w.StepFor(0.3f);
    EXPECT_EQ(w.Holders(Item::ItemType::TAG_STICK), (std::set<uint64_t>{b, free}));
    ASSERT_TRUE(w.StepUntilEnded<StickTagHandler>(12));
    EXPECT_FALSE(w.IsOut(w.PeerOf(a)));
    EXPECT_TRUE(w.IsOut(w.PeerOf(b)));
    EXPECT_TRUE(w.IsOut(w.PeerOf(free)));
}

// Takes the only stick out of play early in a long and in a short round, and sees whether a new
// one is handed out.
TEST(StickTagRound, ALostStickIsReplacedOnlyWithTimeLeft) {
    struct Case {
        int32_t seconds;
        bool replaced;
    };
    for (const Case& c : {Case{20, true}, Case{6, false}}) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s");
        MiniGameWorld w(2, false);
        StickTagHandler* handler = Start(w, c.seconds);
        ASSERT_NE(handler, nullptr);
        w.StepFor(0.3f);
        ASSERT_EQ(w.Holders(Item::ItemType::TAG_STICK).size(), 1u);
        const uint64_t holder = *w.Holders(Item::ItemType::TAG_STICK).begin();
        // The holder leaves with the stick (it goes with its owner); the host cannot leave, it dies.
        if (holder == w.id(0))
            In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(holder); });
        else
            w.Leave(w.PeerOf(holder));
        w.StepFor(0.3f);
        ASSERT_EQ(w.Alive(), 2);
        EXPECT_EQ(w.Holders(Item::ItemType::TAG_STICK).size(), c.replaced ? 1u : 0u);
        ASSERT_TRUE(w.StepUntilEnded<StickTagHandler>(float(c.seconds) + 2));
        // With a replacement, one of the two left holds it and goes out, leaving 1. Without one
        // nobody holds a stick, so both stay.
        EXPECT_EQ(w.Alive(), c.replaced ? 1 : 2) << "the time-out eliminates the holder, if any";
    }
}

TEST(StickTagRound, TwoPlayersBothHoldingEndTheRoundAtOnce) {
    MiniGameWorld w(3, false);
    StickTagHandler* handler = Start(w, 30);
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.3f);
    std::set<uint64_t> holders = w.Holders(Item::ItemType::TAG_STICK);
    ASSERT_EQ(holders.size(), 2u);
    // Starts at 1 because the host can't leave. Four players hold two sticks, so two are without:
    // if both are clients two are left, and if the host is one of them three are left.
    for (size_t p = 1; p < w.size(); ++p)
        if (!holders.count(w.id(p))) w.Leave(p);
    w.StepFor(0.3f);
    if (w.Alive() == 3) {  // the host holds no stick: it is the one that cannot leave, so it dies
        In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(w.id(0)); });
        w.StepFor(0.1f);
    }
    EXPECT_EQ(w.Alive(), 2);
    // Less than a second of the 30 s has passed, so the end can't come from the timer.
    EXPECT_TRUE(handler->isMatchEnded);
    EXPECT_TRUE(w.Holders(Item::ItemType::TAG_STICK).empty()) << "both sticks despawned";
    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kStickTagMap, &next));
    EXPECT_EQ(next, "Game Selection");
    EXPECT_EQ(MiniGameWorld::Roster(w.host()).GetAlivePlayerCount(), 2) << "nobody eliminated";
}

}  // namespace
