// Bomb tag played on its map over several peers, from the round's start to the session moving on.
#include <gtest/gtest.h>

#include <set>

#include "content/minigames/GameModes.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/bombtag/BombTag.h"
#include "game/minigames/items/Bomb.h"
#include "game/player/AttackHandler.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MatchWorld;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

TEST(BombTagRound, BombRoundsAndEliminationsOverPlayerCounts) {
    struct Case {
        size_t players;
        int bombRounds;
        int eliminated;
        const char* next;
    };
    const std::vector<Case> cases = {
        {2, 1, 1, "Winning Scene"}, {3, 2, 2, "Winning Scene"}, {5, 2, 2, "Game Selection"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        MiniGameWorld w(c.players - 1, false);
        BombTag* handler = w.StartRound<BombTag>(modes::kBombTagGame, modes::kBombTagMap, [](BombTag& h) {
            h.timeForEachBombRound = 4;
            h.breakTimeBetweenEachRounds = 3;
        });
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->finalBombRounds, c.bombRounds);
        std::vector<float> bombed;  // when each bomb round's bombs went out, seconds
        int frame = 0;
        bool out = false;
        ASSERT_TRUE(w.StepUntil(
            [&] {
                ++frame;
                if (handler->isPlayersBombed && !out) {
                    bombed.push_back(frame * MatchWorld::kFrame);
                    EXPECT_EQ(w.Holders(Item::ItemType::BOMB).size(),
                              size_t(handler->playerToBombInEachRound));
                }
                out = handler->isPlayersBombed;
                return handler->isMatchEnded;
            },
            2500));
        const int rounds = int(bombed.size());
        // A bomb round lasts 2 to 3 s (its countdown of 4 starts on a whole second); the bombs blow
        // up with it, and the break of 3 s follows.
        for (size_t i = 1; i < bombed.size(); ++i) EXPECT_GE(bombed[i] - bombed[i - 1], 4.9f) << i;
        EXPECT_EQ(rounds, c.bombRounds);
        EXPECT_EQ(int(c.players) - w.Alive(), c.eliminated);
        // The banner comes a second after the end, on every peer with its own count.
        w.StepFor(1.1f);
        // (An eliminated player's peer keeps its own banner.)
        for (size_t p = 0; p < w.size(); ++p)
            if (!w.IsOut(p)) EXPECT_NE(w.Banner(p).find("ROUND OVER"), std::string::npos) << p;
        for (size_t p = 0; p < w.size(); ++p)
            if (!w.IsOut(p)) EXPECT_NE(w.Banner(p).find(std::to_string(w.Alive())), std::string::npos) << p;
        std::string next;
        ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kBombTagMap, &next));
        EXPECT_EQ(next, c.next);
    }
}

bool SideBarShown(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [] {
        InfoSideBar* bar = InfoSideBar::Instance().Get();
        return bar && bar->isSideBarActive() &&
               bar->sideBarText->text == BombTag::PLAYER_HOLDING_BOMB_WARNING;
    });
}

TEST(BombTagRound, AHitPassesTheBombAndAHolderWhoLeavesIsReplaced) {
    MiniGameWorld w(2, false);
    BombTag* handler = w.StartRound<BombTag>(modes::kBombTagGame, modes::kBombTagMap,
                                             [](BombTag& h) { h.timeForEachBombRound = 24; });
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.5f);
    ASSERT_EQ(w.Holders(Item::ItemType::BOMB).size(), 1u);
    const uint64_t first = *w.Holders(Item::ItemType::BOMB).begin();
    EXPECT_TRUE(SideBarShown(w, w.PeerOf(first)));

    // A melee hit of the holder passes the bomb to the victim, who holds nothing.
    uint64_t victim = 0;
    for (size_t p = 0; p < w.size(); ++p)
        if (w.id(p) != first && w.id(p) != 0) victim = w.id(p);
    In(w.host(), [&] { AttackHandler::onHittedPlayer().Raise(first, victim); });
    w.StepFor(0.3f);
    EXPECT_EQ(w.Holders(Item::ItemType::BOMB), std::set<uint64_t>{victim});
    EXPECT_FALSE(SideBarShown(w, w.PeerOf(first)));
    EXPECT_TRUE(SideBarShown(w, w.PeerOf(victim)));

    // The holder leaves (the bomb goes with its owner): a new bomb, timed to the round's countdown,
    // goes to one of the two players left.
    w.Leave(w.PeerOf(victim));
    w.StepFor(0.3f);
    ASSERT_EQ(w.Alive(), 2);
    ASSERT_EQ(w.Holders(Item::ItemType::BOMB).size(), 1u);
    Bomb* replacement = In(w.host(), [&] { return w.host().FindObjectOfType<Bomb>(); });
    TimerHandler* timer = In(w.host(), [] { return TimerHandler::Instance().Get(); });
    EXPECT_GT(replacement->bombTimer, BombTag::kReplacementMinSeconds);
    EXPECT_NEAR(replacement->bombTimer, timer->remainingTime, 1);
    const uint64_t last = *w.Holders(Item::ItemType::BOMB).begin();

    // It blows up with the countdown; one player is left and the round ends.
    ASSERT_TRUE(w.StepUntilEnded<BombTag>(30));
    EXPECT_TRUE(w.IsOut(w.PeerOf(last)));
    EXPECT_EQ(w.Alive(), 1);
    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kBombTagMap, &next));
    EXPECT_EQ(next, "Winning Scene");
}

TEST(BombTagRound, AHolderKilledOtherwiseLosesTheBombWithoutABlast) {
    MiniGameWorld w(3, false);
    BombTag* handler = w.StartRound<BombTag>(modes::kBombTagGame, modes::kBombTagMap, [](BombTag& h) {
        h.timeForEachBombRound = 6;  // 8 seconds or less: no replacement
        h.breakTimeBetweenEachRounds = 3;
    });
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.5f);
    ASSERT_EQ(w.Holders(Item::ItemType::BOMB).size(), 1u);
    const uint64_t holder = *w.Holders(Item::ItemType::BOMB).begin();
    In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(holder); });
    w.StepFor(0.3f);
    EXPECT_EQ(In(w.host(), [&] { return w.host().FindObjectOfType<Bomb>(); }), nullptr);
    EXPECT_TRUE(w.Holders(Item::ItemType::BOMB).empty()) << "too little time left for a replacement";
    EXPECT_TRUE(handler->shortTimeOverride);
    // The bomb round's countdown ends and the next one starts at once, without the break.
    TimerHandler* timer = In(w.host(), [] { return TimerHandler::Instance().Get(); });
    int frame = 0, overAt = -1, nextStartAt = -1;
    timer->onTimerOver.Add([&] { overAt = frame; });
    timer->onTimerStart.Add([&] { nextStartAt = frame; });
    ASSERT_TRUE(w.StepUntil([&] { return ++frame, nextStartAt >= 0; }, 500));
    EXPECT_LE(nextStartAt - overAt, 2);
    EXPECT_TRUE(handler->isPlayersBombed);
    EXPECT_FALSE(handler->shortTimeOverride);
    EXPECT_EQ(w.Alive(), 3);
    EXPECT_EQ(w.Holders(Item::ItemType::BOMB).size(), 1u);
}

}  // namespace
