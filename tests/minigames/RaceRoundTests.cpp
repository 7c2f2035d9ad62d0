// Races over four peers: crossing the line qualifies, lane places count only while standing in it.
#include <gtest/gtest.h>

#include "content/minigames/RaceMode.h"
#include "engine/physics/CharacterController.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceHandler.h"
#include "game/minigames/redlight/RAndGLHandler.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// Loads the race map for everyone; `tune` runs on the host's handler before the race starts.
RaceHandler* StartRace(MiniGameWorld& w, const std::function<void(RaceHandler&)>& tune = {},
                       const char* gameName = modes::kRaceGame, const char* mapName = modes::kRaceMap) {
    In(w.host(), [&] {
        NetworkGameManager* manager = NetworkGameManager::Instance().Get();
        auto& games = manager->gamesData;
        auto it =
            std::find_if(games.begin(), games.end(), [&](const auto& g) { return g->gameName == gameName; });
        manager->choosenGameModeIndex = static_cast<int>(it - games.begin());
        manager->currentRoundNumber.SetValue(1);
        manager->LoadScene(mapName);
    });
    if (!w.StepUntil([&] { return w.HandlerOn<RaceHandler>(0) != nullptr; }, 3000)) return nullptr;
    RaceHandler* handler = w.HandlerOn<RaceHandler>(0);
    if (tune) tune(*handler);
    if (!w.StepUntil([&] { return handler->isRaceStarted; }, 3000)) return nullptr;
    w.StepFor(0.2f);
    return handler;
}

// Peer i's avatar touches (or leaves) the finish line as the host's physics sees it.
void Touch(MiniGameWorld& w, size_t i, bool enter) {
    In(w.host(), [&] {
        auto& collider = *w.Character(0, i)->GetComponent<engine::CharacterController>();
        FinishLineTrigger* line = FinishLineTrigger::Instance().Get();
        if (enter)
            line->OnTriggerEnter(collider);
        else
            line->OnTriggerExit(collider);
    });
    w.StepFor(0.2f);
}

std::string Label(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [&] { return w.HandlerOn<RaceHandler>(p)->playersFinishedText->text; });
}

TEST(Race, CrossersQualifyAndTheRestAreKnockedOutWhenThePlacesAreTaken) {
    MiniGameWorld w(3);
    RaceHandler* race = StartRace(w);
    ASSERT_NE(race, nullptr);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_EQ(Label(w, p), "0 / 2") << p;
    Touch(w, 2, true);
    EXPECT_FALSE(race->isRaceEnded);
    EXPECT_EQ(w.Character(0, 2), nullptr) << "a finisher's avatar is removed";
    for (size_t p = 0; p < w.size(); ++p) EXPECT_EQ(Label(w, p), "1 / 2") << p;
    Touch(w, 0, true);
    EXPECT_TRUE(race->isRaceEnded);
    w.StepFor(0.5f);
    EXPECT_FALSE(w.IsOut(0));
    EXPECT_FALSE(w.IsOut(2));
    EXPECT_TRUE(w.IsOut(1));
    EXPECT_TRUE(w.IsOut(3));
    std::string next;
    EXPECT_TRUE(w.StepUntilSessionMovesOn(modes::kRaceMap, &next));
}

TEST(Race, LanePlacesCountOnlyTheLivingInTheLane) {
    MiniGameWorld w(3);
    RaceHandler* race = StartRace(w, [](RaceHandler& h) {
        h.dontDestroyPlayerOnQualified = true;
        h.duration = 6;
    });
    ASSERT_NE(race, nullptr);
    // In, out and in again counts once.
    Touch(w, 1, true);
    Touch(w, 1, false);
    Touch(w, 1, true);
    EXPECT_EQ(Label(w, 0), "1 / 2");
    // A lane player who dies gives the place back: one more in the lane does not fill the quota.
    In(w.host(), [&] { NetworkGameManager::Instance()->KillPlayer(w.id(1)); });
    w.StepFor(0.3f);
    EXPECT_EQ(Label(w, 0), "0 / 2");
    Touch(w, 2, true);
    EXPECT_FALSE(race->isRaceEnded);
    EXPECT_EQ(Label(w, 3), "1 / 2");
    // Time runs out: the lane player stays, the others still racing are knocked out.
    ASSERT_TRUE(w.StepUntil([&] { return race->isRaceEnded; }, 1500));
    w.StepFor(0.5f);
    EXPECT_FALSE(w.IsOut(2));
    EXPECT_TRUE(w.IsOut(0));
    EXPECT_TRUE(w.IsOut(3));
}

TEST(RedLightGreenLight, APlayerSeenMovingOnRedIsKnockedOutAndTheCheckStopsEverywhereAtTheEnd) {
    MiniGameWorld w(3);
    RaceHandler* race = StartRace(
        w, [](RaceHandler& h) { h.duration = 12; }, modes::kRedLightGame, modes::kRedLightMap);
    ASSERT_NE(race, nullptr);
    auto light = [&](size_t p) { return w.HandlerOn<RAndGLHandler>(p); };
    for (size_t p = 0; p < w.size(); ++p) EXPECT_TRUE(light(p)->isMatchRunning) << p;
    // Peer 1 stands apart, in the watcher's clear view.
    auto moveOwn = [&](size_t i, engine::Vector3 at) {
        In(w.peer(i), [&] { w.Character(i, i)->transform().SetPosition(at); });
    };
    // From the start of a fresh red spell (the first spell may be red or green).
    ASSERT_TRUE(w.StepUntil([&] { return !light(1)->isRedLightLocal; }, 600));
    moveOwn(1, engine::Vector3(9, 0.1f, 0));
    ASSERT_TRUE(w.StepUntil([&] { return light(1)->isRedLightLocal; }, 600));
    // Moving within the grace after the switch costs nothing.
    moveOwn(1, engine::Vector3(9, 0.1f, 0.5f));
    w.StepFor(0.2f);
    EXPECT_FALSE(w.IsOut(1));
    w.StepFor(0.5f);
    ASSERT_TRUE(light(1)->isRedLightLocal) << "a red spell lasts at least 2 s";
    moveOwn(1, engine::Vector3(9, 0.1f, 1.5f));
    w.StepFor(0.3f);
    EXPECT_TRUE(light(1)->isLocalPlayerDead);
    EXPECT_TRUE(w.IsOut(1)) << "knocked out on the host's roster";
    EXPECT_FALSE(w.IsOut(2)) << "a player who keeps still stays in";
    ASSERT_TRUE(w.StepUntil([&] { return race->isRaceEnded; }, 1500));
    w.StepFor(0.3f);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_FALSE(light(p)->isMatchRunning) << p;
}

}  // namespace
