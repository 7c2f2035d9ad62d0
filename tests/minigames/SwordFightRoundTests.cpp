// Sword fight played on its map over several peers.
#include <gtest/gtest.h>

#include "content/minigames/GameModes.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/minigames/swordfight/SwordFight.h"
#include "game/player/HealthManager.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// Swords held on peer p's roster.
int Swords(MiniGameWorld& w, size_t p) {
    int n = 0;
    // An entry whose item no longer exists gives null and is skipped, so only swords still present
    // are counted.
    for (const auto& [id, item] : MiniGameWorld::Roster(w.peer(p)).playerHoldingItems)
        if (Item* held = item.Get(); held && held->itemType == Item::ItemType::SWORD) ++n;
    return n;
}

// Sword hits on peer i's own character until its health runs out.
void HitUntilDead(MiniGameWorld& w, size_t i) {
    // The cap of five hits, 150 damage in all, keeps the loop finite if the player never goes out.
    // Callers therefore assert IsOut afterwards.
    for (int hit = 0; hit < 5 && !w.IsOut(i); ++hit) {
        // The damage is dealt on the peer that owns the character, and the steps that follow let
        // the result reach the others.
        In(w.peer(i), [&] { w.Character(i, i)->healthManager->TakeDamage(30); });
        w.StepFor(0.2f);
    }
}

SwordFight* Start(MiniGameWorld& w, int32_t seconds) {
    return w.StartRound<SwordFight>(modes::kSwordFightGame, modes::kSwordFightMap,
                                    [seconds](SwordFight& h) { h.gameDuration = seconds; });
}

// Kills two of three players in turn: the first death must leave the round running, the second
// must end it and lead to the winner's scene.
TEST(SwordFightRound, EveryoneFightsUntilOneIsLeft) {
    MiniGameWorld w(2, false);
    SwordFight* handler = Start(w, 60);
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.3f);
    for (size_t p = 0; p < w.size(); ++p) {
        // Checked on every peer, so the swords must have reached each roster and not only the
        // host's.
        EXPECT_EQ(Swords(w, p), 3) << p;
        EXPECT_TRUE(In(w.peer(p), [] {
            InfoSideBar* bar = InfoSideBar::Instance().Get();
            return bar->isSideBarActive() && bar->openedSideBarType() == InfoSideBar::SIDEBAR_TYPE::TIP;
        })) << p;
    }
    // Together with the first 0.3 s this makes 5.3 s, just past the life of the tip.
    w.StepFor(5);
    EXPECT_FALSE(In(w.peer(1), [] { return InfoSideBar::Instance()->isSideBarActive(); }))
        << "the tip lasts 5 s";

    HitUntilDead(w, 1);
    ASSERT_TRUE(w.IsOut(1));
    EXPECT_FALSE(handler->isMatchEnded);
    EXPECT_EQ(Swords(w, 0), 2) << "the dead player's sword goes";
    HitUntilDead(w, 2);
    ASSERT_TRUE(w.IsOut(2));
    EXPECT_TRUE(handler->isMatchEnded) << "one player left";
    w.StepFor(0.1f);
    EXPECT_EQ(Swords(w, 0), 0);
    w.StepFor(1.0f);
    EXPECT_NE(w.Banner(0).find("ROUND OVER"), std::string::npos);
    EXPECT_NE(w.Banner(0).find("1"), std::string::npos);
    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kSwordFightMap, &next));
    EXPECT_EQ(next, "Winning Scene");
}

// One of four leaves in the middle of the round, then the time runs out with three still alive.
TEST(SwordFightRound, TheSurvivorsOfTheTimeOutQualifyAndASwordHolderMayLeave) {
    MiniGameWorld w(3, false);
    SwordFight* handler = Start(w, 5);
    ASSERT_NE(handler, nullptr);
    w.StepFor(0.3f);
    w.Leave(3);  // with the sword in hand
    w.StepFor(0.3f);
    // The leaver's sword goes with it, 4 less 1, and the round carries on because three can still
    // fight.
    EXPECT_EQ(Swords(w, 0), 3);
    EXPECT_FALSE(handler->isMatchEnded);
    ASSERT_TRUE(w.StepUntilEnded<SwordFight>(6));
    EXPECT_EQ(w.Alive(), 3) << "nobody is eliminated at the time-out";
    w.StepFor(0.1f);
    for (size_t p = 0; p < 3; ++p) EXPECT_EQ(Swords(w, p), 0) << p;
    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kSwordFightMap, &next));
    // With three survivors the session picks another game; the winning scene in the test above
    // follows when a single player is left.
    EXPECT_EQ(next, "Game Selection");
}

}  // namespace
