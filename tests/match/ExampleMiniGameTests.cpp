// The example a mini-game's content is copied from: its map scene, assets and round handler
// template work in a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "content/minigames/ExampleMiniGame.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/Game.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;
namespace example = content::minigames;

TEST(ExampleMiniGame, ItsMapBuildsOnEveryPeerAndItsRoundHandlerSpawnsEverywhere) {
    MatchWorld world;
    // Set before any peer is added, so that host and client both register the same map, assets and
    // template.
    world.moreContent = example::RegisterExampleMiniGame;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);

    // "Game Selection" finds the mode and its map among the match manager's assets.
    NetworkGameManager* manager = MatchWorld::Manager(world.host());
    auto game = std::find_if(manager->gamesData.begin(), manager->gamesData.end(),
                             [](const auto& g) { return g->gameName == example::kExampleGame; });
    // Stops the test here when the mode is missing, because the iterator is dereferenced next.
    ASSERT_NE(game, manager->gamesData.end());
    EXPECT_EQ((*game)->gameHandlerScriptObject, example::kExampleRoundHandler);
    EXPECT_TRUE(std::any_of(manager->mapsData.begin(), manager->mapsData.end(),
                            [](const auto& m) { return m->name == example::kExampleMap; }));

    // Only the host asks for the scene; the client has to follow through the session. The wait
    // covers both peers, as the checks below would otherwise search the client's previous scene.
    In(world.host(), [] { NetworkGameManager::Instance()->LoadScene(example::kExampleMap); });
    ASSERT_TRUE(world.StepUntil([&] {
        return MatchWorld::Scene(world.host()) == example::kExampleMap &&
               MatchWorld::Scene(world.peer(1)) == example::kExampleMap;
    }));
    for (engine::App* app : world.peers) {
        // Makes each peer current in turn, because `TimerHandler::Instance()` takes no app and
        // would otherwise answer for a different peer.
        In(*app, [app] {
            EXPECT_NE(app->Find("Ground")->GetComponent<engine::BoxCollider>(), nullptr);
            EXPECT_NE(app->FindObjectOfType<SpawnRange>(), nullptr);
            EXPECT_NE(TimerHandler::Instance().Get(), nullptr) << "the map carries its own countdown";
        });
    }

    // Instantiating makes an object on the host alone; spawning its network object is what brings
    // it to the client.
    In(world.host(), [] {
        engine::GameObject& handler = engine::App::Current().Instantiate(example::kExampleRoundHandler);
        EXPECT_EQ(handler.GetComponent<net::NetworkObject>()->Spawn(true), net::SpawnResult::Ok);
    });
    // The client's copy arrives some steps later, so it is polled for. It is looked up by the
    // template's name, which the copy must therefore carry.
    EXPECT_TRUE(world.StepUntil([&] {
        return In(world.peer(1),
                  [&] { return world.peer(1).Find(example::kExampleRoundHandler) != nullptr; });
    }));
}

}  // namespace
