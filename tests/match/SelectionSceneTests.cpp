// "Game Selection" on several peers: when the choice shows and the map loads, on every peer, and
// which version of the map loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "game/match/Game.h"
#include "game/match/GameDetailsShower.h"
#include "game/match/GameSelection.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// One survival mode; besides "Meadow" (survival, with a short version when `shortVersion`),
// `extraMaps` more survival maps.
struct SelectionWorld {
    MatchWorld world;
    // Advances only in Step(), one kFrame a call. Tests that drive `world` directly through
    // StepUntil or StepFor leave it unchanged, so read times only from a run made of Step() calls.
    float clock = 0;
    SelectionWorld(size_t peers, int extraMaps, bool shortVersion = false) {
        // Set before the first AddPeer. The captures are by value because the function is stored
        // in `world` and outlives the constructor's parameters.
        world.moreContent = [extraMaps, shortVersion](engine::App& app) {
            content::MatchAssets& assets = content::MatchAssetsOf(app);
            auto game = std::make_shared<Game>();
            game->gameName = "Hide and Run";
            game->gameDescription = "Run.";
            game->categoryDisplayName = "SURVIVAL";
            assets.games.push_back(game);
            assets.maps[0]->isShortMapVersionAvailable = shortVersion;
            assets.maps[0]->shortMapSceneName = "Meadow Short";
            // Registered whether or not `shortVersion` is set, so the availability flag on the map
            // is what decides between the two scenes.
            app.sceneManager().RegisterScene("Meadow Short", [](engine::App&) {});
            for (int i = 0; i < extraMaps; ++i) {
                auto map = std::make_shared<Map>();
                map->name = "Field " + std::to_string(i);
                assets.maps.push_back(map);
                app.sceneManager().RegisterScene(map->name, [](engine::App&) {});
            }
        };
        for (size_t i = 0; i < peers; ++i) world.AddPeer(i == 0 ? "host" : "c" + std::to_string(i));
        // The first number counts the clients without the host, the second is the session's
        // capacity with it: 3 peers give (2, 3). `peers` must be at least 1, since the unsigned
        // subtraction would wrap at 0.
        world.StartSession(peers - 1, int(peers));
    }
    void Step() {
        world.Step();
        clock += MatchWorld::kFrame;
    }
    // False while the peer is in another scene or has no selection object yet, so it can be polled
    // from the first frame on.
    static bool DetailsOpen(engine::App& app) {
        if (MatchWorld::Scene(app) != "Game Selection") return false;
        GameSelection* selection = In(app, [] { return app_FindSelection(); });
        return selection && selection->MapDetailUI->isOpen();
    }
    // Searches whichever app is current, so it has to run inside In(). The result can be null;
    // tests dereference it only after DetailsOpen was true for a peer.
    static GameSelection* app_FindSelection() {
        return engine::App::Current().FindObjectOfType<GameSelection>();
    }

    // Seconds since the host entered "Game Selection". A value of -1 means it was not seen within
    // the run, and `map` is then empty.
    struct Times {
        std::vector<float> detailsAt;
        float mapAt = -1;
        std::string map;
    };
    // From the host's start of the match: when each peer shows the choice, and when the host leaves.
    Times Run() {
        Times t;
        t.detailsAt.assign(world.peers.size(), -1);
        In(world.host(), [] { NetworkGameManager::Instance()->StartGame(); });
        float selectionStarted = -1;
        // The bound turns a match that never leaves the selection into failed expectations instead
        // of an endless loop.
        for (int frame = 0; frame < 1500; ++frame) {
            Step();
            const std::string scene = MatchWorld::Scene(world.host());
            if (selectionStarted < 0 && scene == "Game Selection") selectionStarted = clock;
            if (selectionStarted >= 0 && scene != "Game Selection") {
                t.mapAt = clock - selectionStarted;
                t.map = scene;
                break;
            }
            // A negative entry marks a peer whose panel has not been seen open, so later frames do
            // not overwrite the first sighting.
            for (size_t i = 0; i < world.peers.size(); ++i)
                if (t.detailsAt[i] < 0 && DetailsOpen(*world.peers[i]))
                    t.detailsAt[i] = clock - selectionStarted;
        }
        return t;
    }
};

TEST(SelectionScene, OnePictureShowsAtOnceAndSeveralAfterSixSeconds) {
    struct Case {
        int extraMaps;
        float details, map;
    };
    // One map: the choice shows at 0 s and the map loads at 6 s. Two maps: 6 s pass first, so the
    // choice shows at 6 s and the map loads at 12 s.
    for (const Case& c : {Case{0, 0, 6}, Case{1, 6, 12}}) {
        SelectionWorld w(3, c.extraMaps);
        const SelectionWorld::Times t = w.Run();
        for (size_t i = 0; i < 3; ++i) {
            // With two maps the accepted window is 6 to 6.3 s; the 0.3 s leaves room for delivery
            // to the clients. A peer that never showed the choice still holds -1 and fails here.
            EXPECT_GE(t.detailsAt[i], c.details) << c.extraMaps << " peer " << i;
            EXPECT_LE(t.detailsAt[i], c.details + 0.3f) << c.extraMaps << " peer " << i;
        }
        EXPECT_NEAR(t.mapAt, c.map, 0.2f) << c.extraMaps;
        EXPECT_EQ(MatchWorld::Manager(w.world.host())->currentRoundNumber.Value(), 1);
    }
}

TEST(SelectionScene, EveryPeerShowsTheHostsChoice) {
    SelectionWorld w(3, 0);
    w.Run();
    for (engine::App* app : w.world.peers) {
        EXPECT_EQ(MatchWorld::Manager(*app)->choosenMapIndex, 0) << app->name();
        EXPECT_EQ(MatchWorld::Manager(*app)->choosenGameModeIndex, 0) << app->name();
    }
}

// A client that finishes loading after the choice went out gets a call of its own, also when the
// strip has several pictures. (Here the host's load notice for client 2 is raised by hand after
// both clients' panels were shut again, so that only a call addressed to client 2 can reopen one.)
TEST(SelectionScene, AClientThatLoadsLateStillLearnsTheChoice) {
    SelectionWorld w(3, 1);
    In(w.world.host(), [] { NetworkGameManager::Instance()->StartGame(); });
    ASSERT_TRUE(w.world.StepUntil([&] { return SelectionWorld::DetailsOpen(w.world.peer(2)); }));
    // Client ids follow the order of joining, so peer 1 is client 1 and peer 2 is client 2.
    for (size_t i : {1u, 2u})
        In(w.world.peer(i), [] { SelectionWorld::app_FindSelection()->MapDetailUI->ForceHide(); });
    In(w.world.host(), [] { NetworkGameManager::Instance()->onSceneLoadedForClient.Raise(2); });
    w.world.StepFor(0.2f);
    EXPECT_TRUE(SelectionWorld::DetailsOpen(w.world.peer(2)));
    // Client 1 staying shut shows that the repeated call went to one client and was not sent to
    // everybody.
    EXPECT_FALSE(SelectionWorld::DetailsOpen(w.world.peer(1)));
}

TEST(SelectionScene, AChoiceOutsideTheTablesIsIgnored) {
    SelectionWorld w(2, 0);
    In(w.world.host(), [] { NetworkGameManager::Instance()->StartGame(); });
    // Waiting for the regular choice first means the panels exist and index 0 is already stored,
    // so a bad call that got through would show as a change.
    ASSERT_TRUE(w.world.StepUntil([&] { return SelectionWorld::DetailsOpen(w.world.peer(1)); }));
    for (engine::App* app : w.world.peers)
        In(*app, [] { SelectionWorld::app_FindSelection()->MapDetailUI->ForceHide(); });
    In(w.world.host(), [] {
        // Each call pairs one valid index with one bad one, 7 past the end and then -1 below the
        // start, so neither check can hide behind the other. Both are addressed to the host (0)
        // and the client (1).
        SelectionWorld::app_FindSelection()->ShowGameDetailsRpc(
            7, 0, net::RpcParams::To(std::vector<uint64_t>{0, 1}));
        SelectionWorld::app_FindSelection()->ShowGameDetailsRpc(
            0, -1, net::RpcParams::To(std::vector<uint64_t>{0, 1}));
    });
    w.world.StepFor(0.2f);
    for (engine::App* app : w.world.peers) {
        EXPECT_FALSE(SelectionWorld::DetailsOpen(*app)) << app->name();
        EXPECT_EQ(MatchWorld::Manager(*app)->choosenMapIndex, 0) << app->name();
    }
}

TEST(SelectionScene, FewerThanFiveAlivePlayTheShortVersion) {
    // The two sides of the limit: nobody has been eliminated, so the number alive equals the
    // number of peers.
    for (size_t peers : {4u, 5u}) {
        SelectionWorld w(peers, 0, true);
        EXPECT_EQ(w.Run().map, peers == 4 ? "Meadow Short" : "Meadow") << peers;
    }
}

}  // namespace
