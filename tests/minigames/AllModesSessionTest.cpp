// One session of four peers through every game mode, one round each, to the winner. The host's
// choice is steered by switching off every mode but the next; the players stay idle except where
// a mode needs them to finish (the races, with every place open).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/minigames/GameModes.h"
#include "content/minigames/RaceMode.h"
#include "content/minigames/SoccerMode.h"
#include "engine/physics/CharacterController.h"
#include "game/app/Utils.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceHandler.h"
#include "game/minigames/soccer/SoccerHandler.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MatchWorld;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// Every place open, then every alive player crosses the line once the race runs.
void FinishAll(MiniGameWorld& w) {
    RaceHandler* race = w.HandlerOn<RaceHandler>(0);
    ASSERT_NE(race, nullptr);
    race->eliminationPercentage = 0;
    ASSERT_TRUE(w.StepUntil([&] { return race->isRaceStarted; }, 3000));
    for (size_t i = 0; i < w.size(); ++i)
        if (PlayerManager* avatar = w.Character(0, i))
            In(w.host(), [&] {
                FinishLineTrigger::Instance()->OnTriggerEnter(
                    *avatar->GetComponent<engine::CharacterController>());
            });
}

void ShortSoccer(MiniGameWorld& w) {
    SoccerHandler* soccer = w.HandlerOn<SoccerHandler>(0);
    ASSERT_NE(soccer, nullptr);
    soccer->duration = 3;
    soccer->overtimeAlertCooldown = 1;
    soccer->overtimeDuration = 3;
}

TEST(AllModesSession, FourPeersPlayEveryModeOnceToTheWinner) {
    struct Round {
        const char* game;
        std::function<void(MiniGameWorld&)> play;  // empty: the players stay idle
        int aliveAfter;                            // -1: fewer than before, more than one
    };
    const std::vector<Round> rounds = {
        {modes::kSoccerGame, ShortSoccer, 4},  // no goal, no golden goal: a draw
        {modes::kRaceGame, FinishAll, 4},     {modes::kRedLightGame, FinishAll, 4},
        {modes::kJumpRushGame, {}, 4},        {modes::kSwordFightGame, {}, 4},
        {modes::kStickTagGame, {}, -1},       {modes::kBombTagGame, {}, 1},
    };
    MiniGameWorld w(3);
    int alive = 4;
    for (size_t r = 0; r < rounds.size(); ++r) {
        const Round& round = rounds[r];
        In(w.host(), [&] {
            NetworkGameManager* manager = NetworkGameManager::Instance().Get();
            for (auto& game : manager->gamesData) game->isDisabled = game->gameName != round.game;
            if (r == 0) manager->StartGame();
        });
        std::string map;
        ASSERT_TRUE(w.StepUntil(
            [&] {
                map = MatchWorld::Scene(w.host());
                return MatchWorld::Scene(w.host()) != Utils::GAME_SELECTION_SCENE &&
                       w.HandlerOn<MapManager>(0) != nullptr;
            },
            3000))
            << round.game;
        EXPECT_EQ(In(w.host(),
                     [] {
                         NetworkGameManager* manager = NetworkGameManager::Instance().Get();
                         return manager->gamesData[size_t(manager->choosenGameModeIndex)]->gameName;
                     }),
                  round.game);
        if (round.play) round.play(w);
        ASSERT_TRUE(w.StepUntil(
            [&] {
                for (size_t p = 0; p < w.size(); ++p)
                    if (MatchWorld::Scene(w.peer(p)) == map) return false;
                return true;
            },
            30000))
            << round.game;
        const int now = w.Alive();
        if (round.aliveAfter < 0) {
            EXPECT_LT(now, alive) << round.game;
            EXPECT_GT(now, 1) << round.game;
        } else {
            EXPECT_EQ(now, round.aliveAfter) << round.game;
        }
        alive = now;
        const std::string expected =
            r + 1 == rounds.size() ? Utils::WINNING_SCENE : Utils::GAME_SELECTION_SCENE;
        for (size_t p = 0; p < w.size(); ++p)
            EXPECT_EQ(MatchWorld::Scene(w.peer(p)), expected) << round.game << " " << p;
        EXPECT_EQ(MatchWorld::Manager(w.host())->currentRoundNumber.Value(), static_cast<int>(r) + 1);
    }
}

}  // namespace
