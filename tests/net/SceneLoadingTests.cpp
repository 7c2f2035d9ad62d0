/*
 * Checks scene loads across a host and its clients: the events and their order, which objects
 * survive, and what happens with clients that leave, cannot load, join late or are still
 * synchronising. SceneOptions makes each manager write its scene events as text into its own app's
 * trace. A test then calls LoadScene on the host, steps until an "all loaded" line or another
 * condition appears, and compares the lines. The texts are matched exactly, so the formats in
 * TraceSceneEvents and the expected strings must change together.
 */
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/NetworkSceneManager.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

using Lines = std::vector<std::string>;
using Ids = std::vector<net::ClientId>;

// Keeps the order given, as in "0,1,3". An empty list gives an empty string, which the trace shows
// as "[]".
std::string Join(const Ids& ids) {
    std::string s;
    for (net::ClientId id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
    return s;
}

// Records the scene events of every peer in its trace.
void TraceSceneEvents(net::NetworkManager& m) {
    // The handlers keep this pointer, so the app must live as long as they can be called.
    engine::App* app = &m.app();
    net::NetworkSceneManager& scenes = m.SceneManager();
    scenes.OnLoad.Add([app](net::ClientId id, const std::string& s) {
        TraceOf(*app).Add("load " + std::to_string(id) + " " + s);
    });
    scenes.OnLoadComplete.Add([app](net::ClientId id, const std::string& s) {
        TraceOf(*app).Add("loaded " + std::to_string(id) + " " + s);
    });
    scenes.OnLoadEventCompleted.Add([app](const std::string& s, const Ids& done, const Ids& late) {
        TraceOf(*app).Add("all loaded " + s + " [" + Join(done) + "] late [" + Join(late) + "]");
    });
}

testsupport::NetWorldOptions SceneOptions(size_t clients, double latency = 0) {
    auto o = Options(clients);
    o.latency = latency;
    // Copied before the member is replaced, so that the settings from Options are still applied
    // first and the tracing is added to them. Tests below extend `configure` in the same way.
    auto base = o.configure;
    o.configure = [base](net::NetworkManager& m) {
        base(m);
        TraceSceneEvents(m);
    };
    return o;
}

Lines SceneLines(engine::App& app) {
    Lines out;
    // rfind from position 0 tests only the start of a line. The prefix "load" also covers
    // "loaded", while "all loaded" needs its own test.
    for (const auto& l : TraceOf(app).lines)
        if (l.rfind("load", 0) == 0 || l.rfind("all loaded", 0) == 0) out.push_back(l);
    return out;
}

// Lines up to and including `last` (all of them when it is missing).
Lines Until(engine::App& app, const std::string& last) {
    Lines out;
    for (const auto& l : TraceOf(app).lines) {
        out.push_back(l);
        if (l == last) break;
    }
    return out;
}

}  // namespace

TEST(SceneLoadingTests, ALoadReplacesTheSceneEverywhereWithItsThreeEvents) {
    NetWorld world(SceneOptions(3));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    // This player is spawned with `true` as the second argument and must go with the old scene;
    // the one from SpawnPlayer must outlast the load.
    TestPlayer* withScene = world.In(0, [&] {
        engine::GameObject& o = world.host().Instantiate("Player");
        EXPECT_EQ(o.GetComponent<net::NetworkObject>()->SpawnWithOwnership(1, true), net::SpawnResult::Ok);
        return o.GetComponent<TestPlayer>();
    });
    TestPlayer* kept = SpawnPlayer(world, 2, "Kept");
    // Ids are noted now because the load destroys the first player and the old board, after which
    // their pointers may not be used.
    const net::ObjectId goneId = withScene->NetworkObjectId(), keptId = kept->NetworkObjectId();
    const net::ObjectId oldBoard = Find<net::NetworkObject>(world, 0, "Board")->NetworkObjectId();
    world.StepFrames(3);
    // Drops what loading "Arena" and connecting left behind, so the exact comparisons below see
    // this load alone.
    for (size_t i = 0; i < world.size(); ++i) TraceOf(world.app(i)).Clear();

    EXPECT_EQ(world.In(0, [&] { return world.manager(0).SceneManager().LoadScene("Arena2"); }),
              net::SceneEventProgressStatus::Started);
    // Waits for each peer and not just the host, since every trace is checked for the final event.
    ASSERT_TRUE(world.StepUntil([&] {
        for (size_t i = 0; i < world.size(); ++i)
            if (TraceOf(world.app(i)).With("all loaded").empty()) return false;
        return true;
    }));
    const std::string all = "all loaded Arena2 [0,1,2,3] late []";
    Lines host = SceneLines(world.host());
    // Six lines: the host's own "load" and "loaded", a "loaded" for each of three clients, and the
    // closing one. The clients may finish in any order, so only the first two lines and the last
    // are pinned down.
    ASSERT_EQ(host.size(), 6u);
    EXPECT_EQ(host[0], "load 0 Arena2");
    EXPECT_EQ(host[1], "loaded 0 Arena2");
    EXPECT_EQ(host.back(), all);
    // A client hears of its own progress and of the end, not of the other clients.
    for (size_t i = 1; i < world.size(); ++i) {
        const std::string id = std::to_string(i);
        EXPECT_EQ(SceneLines(world.app(i)),
                  (Lines{"load " + id + " Arena2", "loaded " + id + " Arena2", all}));
        EXPECT_EQ(world.app(i).sceneManager().activeSceneName(), "Arena2");
    }
    for (size_t i = 0; i < world.size(); ++i) {
        // The new scene's placed objects are spawned; the old ones went with their scene.
        net::NetworkObject* board = Find<net::NetworkObject>(world, i, "Board");
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(board->IsSpawned());
        // Both scenes have a "Board", so finding one by name proves little; the different id shows
        // that it is a new object.
        EXPECT_NE(board->NetworkObjectId(), oldBoard);
        EXPECT_TRUE(TraceOf(world.app(i)).Has("despawn Board")) << "peer " << i;
        EXPECT_EQ(ById<TestPlayer>(world, i, goneId), nullptr) << "peer " << i;
        EXPECT_NE(ById<TestPlayer>(world, i, keptId), nullptr) << "peer " << i;
    }
}

TEST(SceneLoadingTests, AClientLeavingMidLoadDoesNotHoldUpTheEvent) {
    // The latency keeps the load message on its way long enough for client 2 to shut down before
    // it arrives.
    NetWorld world(SceneOptions(3, 0.1));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    world.StepFrames(10);
    world.In(0, [&] { world.manager(0).SceneManager().LoadScene("Arena2"); });
    world.Step();
    world.In(2, [&] { world.manager(2).Shutdown(); });  // before the load reaches it
    ASSERT_TRUE(world.StepUntil([&] { return !TraceOf(world.host()).With("all loaded").empty(); }, 100));
    // Client 2 is in neither list: a client that has left is no longer waited for, and so is not
    // late either.
    EXPECT_EQ(TraceOf(world.host()).With("all loaded"), (Lines{"all loaded Arena2 [0,1,3] late []"}));
    EXPECT_FALSE(TraceOf(world.host()).Has("loaded 2 Arena2"));
}

TEST(SceneLoadingTests, ClientsThatDoNotFinishInTimeAreReportedLate) {
    auto options = SceneOptions(2);
    // Assigning `setup` replaces what Options put there, so RegisterContent has to be called here.
    options.setup = [](engine::App& app) {
        RegisterContent(app);
        if (app.name() == "client2") app.sceneManager().RegisterScene("Far", [](engine::App&) {});
    };
    auto base = options.configure;
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        // Short enough for the late report to come within the StepUntil limit below.
        m.config().LoadSceneTimeOut = 2;
    };
    NetWorld world(options);
    // Only client 2 can load "Far": the host and client 1 lack it, so the host cannot even start.
    ASSERT_TRUE(world.ConnectAll());
    EXPECT_EQ(world.In(0, [&] { return world.manager(0).SceneManager().LoadScene("Far"); }),
              net::SceneEventProgressStatus::SceneNotFound);
    // "Far2" is known to the host and client 1 but not to client 2, so the load can start yet
    // client 2 cannot finish it.
    world.In(1, [&] { world.app(1).sceneManager().RegisterScene("Far2", [](engine::App&) {}); });
    world.In(0, [&] { world.host().sceneManager().RegisterScene("Far2", [](engine::App&) {}); });
    engine::LogCapture capture(world.app(2).log());
    EXPECT_EQ(world.In(0, [&] { return world.manager(0).SceneManager().LoadScene("Far2"); }),
              net::SceneEventProgressStatus::Started);
    ASSERT_TRUE(world.StepUntil([&] { return !TraceOf(world.host()).With("all loaded").empty(); }, 200));
    // Client 2 is still connected, so unlike a client that left it is listed, as late, once the
    // time-out has passed.
    EXPECT_EQ(TraceOf(world.host()).With("all loaded"), (Lines{"all loaded Far2 [0,1] late [2]"}));
    EXPECT_TRUE(capture.Contains("not registered here"));
}

TEST(SceneLoadingTests, OnlyTheServerLoadsAndOneLoadAtATime) {
    NetWorld world(SceneOptions(1, 0.05));
    ASSERT_TRUE(world.ConnectAll());
    engine::LogCapture capture(world.app(1).log());
    EXPECT_EQ(world.In(1, [&] { return world.manager(1).SceneManager().LoadScene("Arena"); }),
              net::SceneEventProgressStatus::ServerOnly);
    EXPECT_TRUE(capture.Contains("only the server loads scenes"));
    // Both loads are asked for with no frame between them, so the first is still running when the
    // second is turned down. "Arena" as the final scene shows that the refused one was not queued.
    world.In(0, [&] {
        EXPECT_EQ(world.manager(0).SceneManager().LoadScene("Arena"), net::SceneEventProgressStatus::Started);
        EXPECT_EQ(world.manager(0).SceneManager().LoadScene("Arena2"),
                  net::SceneEventProgressStatus::SceneEventInProgress);
    });
    ASSERT_TRUE(world.StepUntil([&] { return !world.manager(0).SceneManager().IsSceneEventInProgress(); }));
    EXPECT_EQ(world.app(1).sceneManager().activeSceneName(), "Arena");
}

TEST(SceneLoadingTests, ALateJoinerSynchronisesEverythingBeforeItsConnectedNotice) {
    auto options = SceneOptions(3);
    auto base = options.configure;
    // The host loads the scene from its server-started handler.
    options.configure = [base](net::NetworkManager& m) {
        base(m);
        // The name check keeps this handler to the host, as clients may not load scenes.
        if (m.app().name() == "host") m.OnServerStarted.Add([&m] { m.SceneManager().LoadScene("Arena"); });
    };
    NetWorld world(options);
    ASSERT_TRUE(world.StartHost());
    world.Step();
    ASSERT_TRUE(world.StartClient(1));
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }));
    TestPlayer* p = SpawnPlayer(world, 1, "P1");
    const net::ObjectId id = p->NetworkObjectId();
    // All of this is set before client 3 starts, so it can reach that client only as part of its
    // synchronisation.
    world.In(0, [&] {
        TestBoard& board = *Find<TestBoard>(world, 0, "Board");
        board.round.SetValue(3);
        board.names.Add("a");
        board.names.Add("b");
        p->score.SetValue(9);
        p->items.Add(4);
    });
    world.StepFrames(2);

    // App 2 is never started, so the index 3 and the client's id differ from here on: the index
    // selects the app, the id stands in the trace texts.
    ASSERT_TRUE(world.StartClient(3));
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(3); }));
    world.StepFrames(2);
    // Its scene, objects, values and lists are in place before its own notice, which ends the sync.
    // (It is the second client to join: id 2.)
    ASSERT_EQ(world.manager(3).LocalClientId(), 2u);
    // The spawn line carries the values, so an object that spawned with defaults and was updated
    // afterwards would not match. items=1 is a count, not the 4 that was added.
    const std::string player = "spawn player" + std::to_string(id) + " owner=1 score=9 items=1";
    Lines seen = Until(world.app(3), "connected 2");
    EXPECT_EQ(world.app(3).sceneManager().activeSceneName(), "Arena");
    // Until returns the whole trace when the notice is missing, so this check is what shows that
    // it came.
    EXPECT_EQ(seen.back(), "connected 2");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "spawn Board round=3 names=2"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), player), seen.end());
    EXPECT_EQ(Find<TestBoard>(world, 3, "Board")->names.items(), (std::vector<std::string>{"a", "b"}));
    // The host hears that it connected and then that it has the current scene loaded.
    Lines host = TraceOf(world.host()).lines;
    auto connected = std::find(host.begin(), host.end(), "connected 2");
    ASSERT_NE(connected, host.end());
    // Must be the very next line: nothing else may be traced on the host between the two events.
    EXPECT_EQ(*std::next(connected), "loaded 2 Arena");
}

TEST(SceneLoadingTests, AClientStillSynchronisingWhenALoadStartsIsReportedLoadedOnlyOnceItLoaded) {
    NetWorld world(SceneOptions(2, 0.1));
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.StartHost());
    ASSERT_TRUE(world.StartClient(1));
    ASSERT_TRUE(world.StepUntil([&] { return world.IsConnected(1); }));
    ASSERT_TRUE(world.StartClient(2));
    // Approved this frame: its synchronisation into "Arena" is on its way when the load starts.
    ASSERT_TRUE(world.StepUntil([&] { return world.manager(0).ConnectedClientsIds().size() == 3; }));
    ASSERT_EQ(world.In(0, [&] { return world.manager(0).SceneManager().LoadScene("Arena2"); }),
              net::SceneEventProgressStatus::Started);
    ASSERT_TRUE(world.StepUntil([&] { return !TraceOf(world.host()).With("all loaded").empty(); }));
    EXPECT_EQ(TraceOf(world.host()).With("all loaded"), (Lines{"all loaded Arena2 [0,1,2] late []"}));
    EXPECT_EQ(world.app(2).sceneManager().activeSceneName(), "Arena2");
    // "loaded 2" comes once, for the scene it has now, and not before the client had it.
    EXPECT_EQ(TraceOf(world.host()).With("loaded 2"), (Lines{"loaded 2 Arena2"}));
}
