// What every round handler shares: it subscribes only on the host (the held-item hint everywhere),
// waits for the round's start, and removes everything it subscribed to when it goes, mid-round too.
#include <gtest/gtest.h>

#include <functional>

#include "content/minigames/GameModes.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/bombtag/BombTag.h"
#include "game/minigames/jumprush/JumpRushHandler.h"
#include "game/minigames/sticktag/StickTagHandler.h"
#include "game/minigames/swordfight/SwordFight.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MatchWorld;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// Handlers on the events a round handler may subscribe to, on one peer.
struct Subscribers {
    size_t roster = 0, map = 0, timer = 0;
    static Subscribers Of(MiniGameWorld& w, size_t p) {
        return In(w.peer(p), [] {
            PlayerDataHandler* r = PlayerDataHandler::Instance().Get();
            MapManager* m = MapManager::Instance().Get();
            TimerHandler* t = TimerHandler::Instance().Get();
            return Subscribers{r->onPlayerDied.Count() + r->onPlayerDataRemoved.Count() +
                                   r->OnPlayerLeftHoldingItem.Count() +
                                   r->onLocalPlayerHoldingItemChanged.Count(),
                               m->onMatchCanStart.Count(), t->onTimerOver.Count()};
        });
    }
};

template <class Handler>
void GoesMidRoundLeavingNothingBehind(const char* game, const char* map, bool itemMode) {
    SCOPED_TRACE(game);
    MiniGameWorld w(1, false);
    // The subscribers before the handler exists: the map loaded, the handler not yet spawned.
    In(w.host(), [&] {
        NetworkGameManager* manager = NetworkGameManager::Instance().Get();
        manager->choosenGameModeIndex = -1;  // no handler
        manager->currentRoundNumber.SetValue(1);
        manager->LoadScene(map);
    });
    ASSERT_TRUE(w.StepUntil(
        [&] { return MatchWorld::Scene(w.host()) == map && MatchWorld::Scene(w.peer(1)) == map; }));
    w.StepFor(0.2f);
    const Subscribers hostBefore = Subscribers::Of(w, 0), clientBefore = Subscribers::Of(w, 1);
    In(w.host(), [&] {
        engine::GameObject& object = w.host().Instantiate(In(w.host(), [&] {
            for (const auto& g : NetworkGameManager::Instance()->gamesData)
                if (g->gameName == game) return g->gameHandlerScriptObject;
            return std::string();
        }));
        ASSERT_EQ(object.GetComponent<net::NetworkObject>()->Spawn(true), net::SpawnResult::Ok);
    });
    ASSERT_TRUE(w.StepUntil([&] { return w.HandlerOn<Handler>(1) != nullptr; }));
    w.StepFor(0.1f);
    const Subscribers client = Subscribers::Of(w, 1);
    EXPECT_EQ(client.roster - clientBefore.roster, itemMode ? 1u : 0u) << "a client only shows hints";
    EXPECT_EQ(client.map, clientBefore.map);
    Subscribers host = Subscribers::Of(w, 0);
    EXPECT_EQ(host.map - hostBefore.map, 1u);
    EXPECT_FALSE(w.HandlerOn<Handler>(0)->isGameStarted) << "nothing runs before the round may begin";

    // The round begins (the map's own countdown is over and has let go of its over event); the
    // handler goes in the middle of the round.
    ASSERT_TRUE(w.StepUntil([&] { return w.HandlerOn<Handler>(1)->isGameStarted; }, 3000));
    w.StepFor(0.5f);
    EXPECT_EQ(Subscribers::Of(w, 0).timer, 1u);
    In(w.host(), [&] { w.HandlerOn<Handler>(0)->GetNetworkObject()->Despawn(true); });
    w.StepFor(0.2f);
    host = Subscribers::Of(w, 0);
    EXPECT_EQ(host.roster, hostBefore.roster);
    EXPECT_EQ(host.map, hostBefore.map);
    EXPECT_EQ(host.timer, 0u) << "the countdown's over event too";
    EXPECT_EQ(Subscribers::Of(w, 1).roster, clientBefore.roster);
}

TEST(RoundHandler, GoesMidRoundLeavingNoSubscriptionBehind) {
    GoesMidRoundLeavingNothingBehind<BombTag>(modes::kBombTagGame, modes::kBombTagMap, true);
    GoesMidRoundLeavingNothingBehind<StickTagHandler>(modes::kStickTagGame, modes::kStickTagMap, true);
    GoesMidRoundLeavingNothingBehind<SwordFight>(modes::kSwordFightGame, modes::kSwordFightMap, true);
    GoesMidRoundLeavingNothingBehind<JumpRushHandler>(modes::kJumpRushGame, modes::kJumpRushMap, false);
}

}  // namespace
