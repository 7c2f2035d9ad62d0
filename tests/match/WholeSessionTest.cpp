// A whole session of four peers: the lobby and its ready-up, two rounds of a test game mode on a
// test map, the winner scene, each peer's own reward, and back to the lobby.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/match/MapKit.h"
#include "engine/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/match/Game.h"
#include "game/match/LobbyReadyManager.h"
#include "game/match/MapManager.h"
#include "game/match/RewardsManager.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

constexpr const char* kArena = "Test Arena";
constexpr const char* kHandler = "Test Round Handler";

// The test game mode: when the round may begin, the host eliminates the round's losers through the
// match manager and a second later ends the round. Round 1 loses client 3, round 2 clients 2 and 1.
class TestRoundHandler : public net::NetworkBehaviour {
public:
    void OnNetworkSpawn() override {
        if (!IsServer()) return;
        if (MapManager* map = MapManager::Instance().Get())
            map->onMatchCanStart.Add(this, [this] { Play(); });
    }
    void OnDestroy() override {
        if (MapManager* map = app().Instance<MapManager>().Get()) map->onMatchCanStart.RemoveAll(this);
    }

private:
    void Play() {
        NetworkGameManager* match = NetworkGameManager::Instance().Get();
        const std::vector<uint64_t> losers =
            match->currentRoundNumber.Value() == 1 ? std::vector<uint64_t>{3} : std::vector<uint64_t>{2, 1};
        for (uint64_t id : losers) match->KillPlayer(id);
        Invoke([] { NetworkGameManager::Instance()->OnGameEnd(); }, 1);
    }
};

void RegisterTestMode(engine::App& app) {
    app.RegisterTemplate(kHandler, [](engine::GameObject& root) {
        root.AddComponent<net::NetworkObject>();
        root.AddComponent<TestRoundHandler>();
    });
    app.sceneManager().RegisterScene<content::MatchScene>(kArena, [](engine::App& a) {
        content::map::Ground(a, engine::Vector3(30, 1, 30));
        SpawnRange& range = content::map::SpawnBox(a, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
        content::map::RoundFlow(a, range);
        content::map::Intro(a, {});
        return content::MatchScene{range, content::map::Countdown(a)};
    });
    content::MatchAssets& assets = content::MatchAssetsOf(app);
    auto game = std::make_shared<Game>();
    game->gameName = "Test Mode";
    game->category = GameCategory::RACE;  // the built-in map is a survival map: this mode plays here only
    game->gameHandlerScriptObject = kHandler;
    assets.games.push_back(game);
    auto arena = std::make_shared<Map>();
    arena->name = kArena;
    arena->category = GameCategory::RACE;
    assets.maps.push_back(arena);
}

struct FullSession {
    MatchWorld world;
    FullSession() {
        world.moreContent = RegisterTestMode;
        for (const char* name : {"host", "c1", "c2", "c3"}) world.AddPeer(name);
        world.StartSession(3);
    }
    bool AllIn(const std::string& scene, int maxFrames = 3000) {
        return world.StepUntil(
            [&] {
                for (engine::App* app : world.peers)
                    if (MatchWorld::Scene(*app) != scene) return false;
                return true;
            },
            maxFrames);
    }
    // Every peer holds the four records, with exactly `eliminated` out.
    void ExpectRosters(const std::vector<uint64_t>& eliminated, const std::string& step) {
        for (engine::App* app : world.peers) {
            PlayerDataHandler* roster = MatchWorld::Roster(*app);
            ASSERT_EQ(roster->GetAllPlayerCount(), 4) << step << " " << app->name();
            for (uint64_t id = 0; id < 4; ++id) {
                const bool out = std::find(eliminated.begin(), eliminated.end(), id) != eliminated.end();
                EXPECT_EQ(roster->GetPlayerData(id).isEliminated, out)
                    << step << " " << app->name() << " " << id;
            }
            EXPECT_EQ(roster->GetAlivePlayerCount(), 4 - int(eliminated.size()))
                << step << " " << app->name();
        }
    }
};

TEST(WholeSession, FourPeersPlayTwoRoundsToAWinnerAndReturnToTheLobby) {
    FullSession s;
    MatchWorld& world = s.world;
    ASSERT_TRUE(world.StepUntil([&] {
        for (engine::App* app : world.peers) {
            PlayerManager* own = In(*app, [] { return PlayerManager::Local().Get(); });
            if (!own || own->forceStopActivity) return false;
        }
        return true;
    }));
    s.ExpectRosters({}, "lobby");
    world.StepFor(1.1f);
    for (engine::App* app : world.peers) In(*app, [] { LobbyReadyManager::Instance()->ToggleReadyStatus(); });
    world.StepFor(0.2f);
    for (engine::App* app : world.peers)
        EXPECT_EQ(In(*app, [] { return LobbyReadyManager::Instance()->playersReadyCount->text; }),
                  "4 / 4\n<color=green>PLAYERS READY</color>")
            << app->name();

    // Four of four: a 6-second countdown, then the selection and the only map of the only mode.
    ASSERT_TRUE(s.AllIn("Game Selection", 600));
    EXPECT_TRUE(world.StepUntil(
        [&] { return MatchWorld::Manager(world.host())->currentRoundNumber.Value() == 1; }, 5));
    ASSERT_TRUE(s.AllIn(kArena, 600));
    for (engine::App* app : world.peers) {
        EXPECT_EQ(MatchWorld::Manager(*app)->choosenMapIndex, 1) << app->name();  // the arena
        EXPECT_EQ(MatchWorld::Manager(*app)->choosenGameModeIndex, 0) << app->name();
    }

    // Round 1: client 3 is out; three alive go on to the next selection.
    ASSERT_TRUE(s.AllIn("Game Selection"));
    s.ExpectRosters({3}, "after round 1");
    EXPECT_TRUE(MatchWorld::Manager(world.peer(3))->isLocalPlayerEliminated);
    EXPECT_EQ(In(world.peer(3), [] { return RewardsManager::Instance()->qualifiedRounds; }), 0);
    ASSERT_TRUE(s.AllIn(kArena, 900));
    EXPECT_EQ(MatchWorld::Manager(world.host())->currentRoundNumber.Value(), 2);

    // Round 2: clients 2 and 1 are out; the host has won.
    ASSERT_TRUE(s.AllIn("Winning Scene"));
    s.ExpectRosters({1, 2, 3}, "after round 2");
    for (size_t i = 0; i < 4; ++i) {
        RewardsManager* rewards = In(world.peer(i), [] { return RewardsManager::Instance().Get(); });
        const int q = i == 0 ? 2 : i == 3 ? 0 : 1;
        EXPECT_EQ(rewards->qualifiedRounds, q) << i;
        EXPECT_TRUE(rewards->isScreenScheduled) << i;
        // Each peer drew its own r in 15..29; the winner adds 25 a round.
        const int low = q * (i == 0 ? 40 : 15), high = q * (i == 0 ? 54 : 29);
        EXPECT_GE(rewards->earnedQuazels, low) << i;
        EXPECT_LE(rewards->earnedQuazels, high) << i;
    }

    // The winner scene lasts about 25 s, then everyone is back in the lobby with a fresh session.
    ASSERT_TRUE(s.AllIn("Classic Lobby", 2000));
    s.ExpectRosters({}, "back in the lobby");
    EXPECT_EQ(MatchWorld::Manager(world.host())->currentRoundNumber.Value(), 0);
    world.StepFor(1.2f);
    for (size_t i = 0; i < 4; ++i) {
        RewardsManager* rewards = In(world.peer(i), [] { return RewardsManager::Instance().Get(); });
        EXPECT_TRUE(rewards->isSessionScreenActive) << i;
        const int q = i == 0 ? 2 : i == 3 ? 0 : 1;
        EXPECT_EQ(rewards->sessionSummaryText->text,
                  "Qualified Rounds: " + std::to_string(q) +
                      "\nQuazels Earned: " + std::to_string(rewards->earnedQuazels) + " <sprite=0>")
            << i;
    }
}

}  // namespace
