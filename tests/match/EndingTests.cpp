// Every way out of a session ends in "Menu", with the error the player should see (the first wins).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Cursor.h"
#include "game/accounts/LobbyHandler.h"
#include "game/match/RewardsManager.h"
#include "game/matchmaking/InternetConnectionChecker.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// One way out of a session. Peer 0 is the host and peer 1 the client, in the order they are added.
// The two indexes differ when the host leaves and the client has to find its own way back. An
// empty title means that no error may be shown.
struct Case {
    const char* what;
    size_t actor;  // peer that acts
    // Runs with the actor's app as the current one, so each `Instance()` call reaches that peer's
    // objects. The world is passed for actions on the app itself, such as pausing or quitting.
    std::function<void(MatchWorld&)> act;
    size_t observed;  // peer whose way back is checked
    const char* title;
    const char* description;
};

// Counts the objects of type T in one peer. The search goes through the current app, so it has to
// run inside `In`, or it would count another peer's objects.
template <class T>
size_t CountOf(engine::App& app) {
    return In(app, [] {
        std::vector<T*> all;
        engine::App::Current().FindObjectsOfType(all);
        return all.size();
    });
}

// Shared by the rows where the client loses its session without choosing to. The background row
// has its own text, so the exact comparison shows that the general message did not replace it.
const char* kHostLeft = "Either the server host left the game or the connection has lost!";

TEST(SessionEnd, EveryWayOutEndsInMenuWithTheRightError) {
    const std::vector<Case> cases = {
        {"client forced shutdown", 1, [](MatchWorld&) { NetworkGameManager::Instance()->ForceShutDown(); }, 1,
         "CONNECTION LOST", kHostLeft},
        {"client cancels", 1, [](MatchWorld&) { NetworkGameManager::Instance()->CancelSession(); }, 1, "",
         ""},
        {"client goes to the background", 1, [](MatchWorld& w) { w.peer(1).SetPaused(true); }, 1,
         "CONNECTION LOST!", "Putting game on background while in multiplayer is not supported!"},
        {"client's transport fails", 1,
         [](MatchWorld&) { net::NetworkManager::Singleton()->OnTransportFailure.Raise(); }, 1,
         "CONNECTION LOST", kHostLeft},
        {"host leaves", 0, [](MatchWorld&) { ConnectionManager::Instance()->StopSession(true); }, 1,
         "CONNECTION LOST", kHostLeft},
        {"host leaves, host side", 0, [](MatchWorld&) { ConnectionManager::Instance()->StopSession(true); },
         0, "", ""},
        {"client loses the internet", 1,
         [](MatchWorld&) { InternetConnectionChecker::Instance()->ShowConnectionLostScreen(); }, 1,
         "CONNECTION LOST", kHostLeft},
        {"host quits", 0, [](MatchWorld& w) { w.host().NotifyQuit(); }, 0, "", ""},
    };
    for (const Case& c : cases) {
        // A new world for each row, since the previous one has ended its session and may hold an
        // error.
        MatchWorld world;
        for (const char* name : {"host", "c1"}) world.AddPeer(name);
        world.StartSession(1);
        engine::App& observed = world.peer(c.observed);
        In(world.peer(c.actor), [&] { c.act(world); });
        ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(observed) == "Menu"; })) << c.what;
        // The wait above stops at the first sight of "Menu". These extra steps give late shutdown
        // events time to change the scene or overwrite the error before both are checked.
        world.StepFor(0.3f);
        EXPECT_EQ(MatchWorld::Scene(observed), "Menu") << c.what;
        const GameLife::Statics error = MatchWorld::Error(observed);
        // The flag must agree with the text: set for a row with a title, clear for one without.
        EXPECT_EQ(error.showError, std::string(c.title) != "") << c.what;
        EXPECT_EQ(error.errorTitle, c.title) << c.what;
        EXPECT_EQ(error.errorDescription, c.description) << c.what;
        EXPECT_TRUE(In(observed, [] { return engine::App::Current().cursor().visible; })) << c.what;
        // "Menu" brings a fresh pair of session objects.
        EXPECT_NE(In(observed, [] { return ConnectionManager::Instance().Get(); }), nullptr) << c.what;
        // The run-long objects it brings again give way to the first ones.
        EXPECT_EQ(CountOf<InternetConnectionChecker>(observed), 1u) << c.what;
        EXPECT_EQ(CountOf<RewardsManager>(observed), 1u) << c.what;
        EXPECT_EQ(CountOf<LobbyHandler>(observed), 1u) << c.what;
    }
}

TEST(SessionEnd, BackgroundOutsideASessionOrWithTheSwitchOffChangesNothing) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.peer(1).SetPaused(true);  // in "Menu", no session
    world.StartSession(1);
    // Changed on the client's own object once the session is running; the host's switch is left as
    // it was.
    In(world.peer(1), [] { NetworkGameManager::Instance()->closeSessionOnPause = false; });
    world.peer(1).SetPaused(true);
    // Nothing is expected to happen, so there is no condition to wait for; the test lets half a
    // second pass and then looks.
    world.StepFor(0.5f);
    EXPECT_EQ(MatchWorld::Scene(world.peer(1)), "Classic Lobby");
    EXPECT_FALSE(MatchWorld::Error(world.peer(1)).showError);
    // Counted on the host: itself and the client, so the host has not seen the client leave
    // either.
    EXPECT_EQ(MatchWorld::RosterCount(world.host()), 2);
}

}  // namespace
