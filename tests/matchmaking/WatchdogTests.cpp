#include <gtest/gtest.h>

#include "content/matchmaking/MatchmakingContent.h"
#include "engine/log/Log.h"
#include "game/app/BuildConfiguration.h"
#include "game/matchmaking/InternetConnectionChecker.h"
#include "tests/match/MatchWorld.h"
#include "tests/matchmaking/LocalHttpServer.h"

namespace {

using matchmakingtest::LocalHttpServer;
using matchtest::In;
using matchtest::MatchWorld;

InternetConnectionChecker& Checker(engine::App& app) {
    return *In(app, [] { return InternetConnectionChecker::Instance().Get(); });
}

TEST(ConnectionWatchdog, AFailedProbeEndsTheSessionAndRetryWaitsForASuccess) {
    LocalHttpServer server;
    MatchWorld world;
    world.moreContent = [&](engine::App& app) {
        content::ConnectivityWatchdogOf(app).probe = true;
        BuildConfiguration::Current().connectivityProbeUrl = server.Url("/probe");
        app.sceneManager().RegisterScene(Utils::SIGNIN_SCENE, [](engine::App&) {});
    };
    engine::App& host = world.AddPeer("Host");
    world.AddPeer("Client");
    In(host, [] { Utils::enableDebugLogs() = true; });
    engine::LogCapture log(host.log());
    int crashes = 0;
    In(host, [&] { Checker(host).onInternetCrash.Add([&] { ++crashes; }); });

    // Retry before any probe succeeded does nothing but say so.
    server.Respond(503);
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return crashes == 1; }));
    In(host, [&] { Checker(host).OnRetryButtonPressed(); });
    EXPECT_TRUE(log.Contains("Internet not available"));
    EXPECT_TRUE(log.Contains("Internet connection is lost! Reload game."));

    server.Respond(200);
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return Checker(host).lastInternetStatus; }));
    world.StartSession(1);
    ASSERT_EQ(MatchWorld::RosterCount(world.peer(1)), 2);

    // The connection goes: the next probe ends the session on the host, and so for its client.
    server.Respond(500);
    auto inSession = [](engine::App& app) {
        const net::NetworkManager* manager = MatchWorld::Net(app);
        return manager && (manager->IsListening() || manager->IsClient());
    };
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return !inSession(host); }));
    EXPECT_EQ(crashes, 2);
    EXPECT_TRUE(matchtest::StepUntilDone(world, [&] { return !inSession(world.peer(1)); }));
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return crashes == 3; }))
        << "every failed round raises again";
    EXPECT_EQ(server.Requests().front().method, "HEAD");

    // Back online: retry now leads to sign-in.
    server.Respond(200);
    ASSERT_TRUE(matchtest::StepUntilDone(world, [&] { return Checker(host).lastInternetStatus; }));
    In(host, [&] { Checker(host).OnRetryButtonPressed(); });
    EXPECT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(host) == Utils::SIGNIN_SCENE; }));
}

}  // namespace
