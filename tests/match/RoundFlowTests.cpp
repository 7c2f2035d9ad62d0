// A map's start on several peers: the intro, the waits, spawning, the pre-round countdown, the
// round's start or its abort, and the end banners.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/match/MapKit.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/match/Game.h"
#include "game/match/MapIntroHandler.h"
#include "game/match/MapManager.h"
#include "game/match/TimerHandler.h"
#include "game/player/PlayerManager.h"
#include "game/player/SpectateHandOff.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Serves both as the key the scene is registered under and as the name the test loads.
constexpr const char* kNoIntroMap = "Test Field";

// A session of `peers` peers whose only game mode is solo-playable or not, with a second map that
// has no intro at all.
struct RoundWorld {
    // Step it through the wrappers below; stepping it directly would leave clock behind.
    MatchWorld world;
    float clock = 0;  // seconds stepped since the test began

    // The content hook is installed before the first AddPeer, so that it is in place when each
    // peer is set up. It captures the flag by value and therefore does not depend on this
    // constructor's argument staying alive.
    explicit RoundWorld(size_t peers, bool soloPlayable = false) {
        world.moreContent = [soloPlayable](engine::App& app) {
            // Created inside the hook, so each app gets a Game of its own and peers share no state
            // through it.
            auto game = std::make_shared<Game>();
            game->gameName = "Test Mode";
            game->isSoloPlayable = soloPlayable;
            content::MatchAssetsOf(app).games.push_back(game);
            app.sceneManager().RegisterScene<content::MatchScene>(kNoIntroMap, [](engine::App& a) {
                content::map::Ground(a, engine::Vector3(30, 1, 30));
                // Held by reference because the round flow and the returned scene must use the
                // same spawn range.
                SpawnRange& range =
                    content::map::SpawnBox(a, engine::Vector3(-6, 5, -6), engine::Vector3(5, 5, 5));
                content::map::RoundFlow(a, range);
                return content::MatchScene{range, content::map::Countdown(a)};
            });
        };
        // Four names, so a test can ask for one to four peers. The host is one of them, which is
        // why the session starts with peers - 1 clients: 3 peers are a host and two clients.
        const char* names[] = {"host", "c1", "c2", "c3"};
        for (size_t i = 0; i < peers; ++i) world.AddPeer(names[i]);
        world.StartSession(peers - 1);
    }
    // The one place where clock advances, which keeps it equal to the time the world has been
    // stepped.
    void Step() {
        world.Step();
        clock += MatchWorld::kFrame;
    }
    // Tests the condition before each step, so one that already holds costs no time, and once more
    // after the limit, so the result of the last step still counts. The limit is simulated
    // seconds.
    bool StepUntil(const std::function<bool()>& done, float limit = 40) {
        for (float waited = 0; waited < limit; waited += MatchWorld::kFrame) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The small tolerance absorbs rounding in the running sum: for 3.8 seconds, a sum of 3.79995
    // counts as reached and does not trigger one more frame.
    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += MatchWorld::kFrame) Step();
    }
    // Null while the peer is on a scene without a map, so callers check it before use.
    static MapManager* Map(engine::App& app) {
        return In(app, [] { return MapManager::Instance().Get(); });
    }
    // Asks for the scene name and a live MapManager on every peer, because the tests go on to
    // attach to the manager as soon as this is true.
    bool AllOn(const std::string& scene) {
        for (engine::App* app : world.peers)
            if (MatchWorld::Scene(*app) != scene || !Map(*app)) return false;
        return true;
    }
};

// Times, on the host, of the intro's end and of the round's start (negative: never).
struct HostTimeline {
    // The clock starts at 0 and only grows, so a negative value cannot be mistaken for a recorded
    // time.
    float introEnded = -1;
    float matchCanStart = -1;
    // Needs the host's map to exist and must run before the intro ends, or that moment is missed.
    // The handlers refer to this object and to w, so both have to stay in place while the map can
    // raise its events.
    void Attach(RoundWorld& w) {
        MapManager* map = RoundWorld::Map(w.world.host());
        map->onMapSetupFinished.Add([this, &w] { introEnded = w.clock; });
        map->onMatchCanStart.Add([this, &w] { matchCanStart = w.clock; });
    }
};

// Runs the same start four times with different survivors. Each case loads the map in round 2 and
// waits until the round begins or the host leaves the map; then it checks the timing of a start or
// the scene and round number of an abort.
TEST(RoundFlow, TheRoundBeginsOrIsTakenBackByAliveCountAndSoloPlay) {
    struct Case {
        size_t peers;
        std::vector<uint64_t> kills;
        bool solo;
        bool begins;
        const char* nextScene;  // after an abort
    };
    // Survivors are peers minus kills: 3, 1, 1 and 0. Three may play in any mode and one may play
    // alone if the mode allows it. One without solo play goes to the winning scene, and nobody at
    // all goes to the lobby even though solo play is on.
    const std::vector<Case> cases = {
        {3, {}, false, true, nullptr},
        {2, {1}, true, true, nullptr},
        {2, {1}, false, false, "Winning Scene"},  // round 2 taken back to 1, which still counts
        {2, {0, 1}, true, false, "Classic Lobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("peers " + std::to_string(c.peers) + " killed " + std::to_string(c.kills.size()) +
                     (c.solo ? " solo" : ""));
        RoundWorld w(c.peers, c.solo);
        In(w.world.host(), [&] {
            NetworkGameManager* game = NetworkGameManager::Instance().Get();
            // The round number and the kills are set before the load, so the map starts with its
            // final line-up.
            game->currentRoundNumber.SetValue(2);
            for (uint64_t id : c.kills) game->KillPlayer(id);
            game->LoadScene(content::kMapScene);
        });
        const float loadStarted = w.clock;
        // Attaching is possible once the map exists, and still early enough because the intro is
        // running and both events lie ahead.
        ASSERT_TRUE(w.StepUntil([&] { return w.AllOn(content::kMapScene); }));
        HostTimeline host;
        host.Attach(w);
        bool roundOverShown = false;
        std::vector<int> rounds;  // the host's round count as it changes on the map
        MatchWorld::Manager(w.world.host())
            ->currentRoundNumber.OnValueChanged.Add([&](const int&, const int& now) {
                if (MatchWorld::Scene(w.world.host()) == content::kMapScene) rounds.push_back(now);
            });
        // Also samples the banner at every step, since it may be gone by the time the wait ends.
        // The map is checked for null because it disappears during a scene change.
        ASSERT_TRUE(w.StepUntil([&] {
            if (MapManager* map = RoundWorld::Map(w.world.host()); map && map->isShowingEndWindow)
                roundOverShown = map->endWindowText->text == "ROUND OVER";
            return host.matchCanStart >= 0 || MatchWorld::Scene(w.world.host()) != content::kMapScene;
        }));
        // The intro of two view points lasts about four seconds; the host waits for it.
        EXPECT_GE(host.introEnded - loadStarted, 3.9f);
        // True for the third case alone: 1 kill + 1 = 2 peers without solo play. The second case
        // has solo play, and in the fourth 2 + 1 does not equal 2.
        const bool lonePlayerWait = c.kills.size() + 1 == c.peers && !c.solo;
        EXPECT_EQ(roundOverShown, lonePlayerWait);
        if (c.begins) {
            // Countdown of 11 s ends 9 to 10 s after it starts; the round begins 1 s later.
            EXPECT_GE(host.matchCanStart - host.introEnded, 9.9f);
            // The slowest start is 10 s of countdown plus 1 s, with 0.1 s to spare for stepping;
            // the lower bound is 9 + 1 less the same margin.
            EXPECT_LE(host.matchCanStart - host.introEnded, 11.1f);
            EXPECT_TRUE(rounds.empty());
            for (engine::App* app : w.world.peers) EXPECT_EQ(MatchWorld::Scene(*app), content::kMapScene);
            // Cases that begin have no nextScene, so they must not reach the comparison below.
            continue;
        }
        // Still negative, so the wait above ended because the host left the map and not because
        // the round started.
        EXPECT_LT(host.matchCanStart, 0);
        ASSERT_TRUE(w.StepUntil([&] {
            for (engine::App* app : w.world.peers)
                if (MatchWorld::Scene(*app) != c.nextScene) return false;
            return true;
        }));
        EXPECT_EQ(rounds.front(), 1);  // taken back by one before the session moves on
    }
}

// One survivor of two in a mode that is not solo-playable. The test measures from the end of the
// intro on the host, where the extra wait starts.
TEST(RoundFlow, TheLonePlayerWaitsFourSecondsBeforeASilentCountdown) {
    RoundWorld w(2);
    In(w.world.host(), [] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        game->currentRoundNumber.SetValue(1);
        game->KillPlayer(1);
        game->LoadScene(content::kMapScene);
    });
    ASSERT_TRUE(w.StepUntil([&] { return w.AllOn(content::kMapScene); }));
    HostTimeline host;
    host.Attach(w);
    ASSERT_TRUE(w.StepUntil([&] { return host.introEnded >= 0; }));
    TimerHandler* timer = In(w.world.host(), [] { return TimerHandler::Instance().Get(); });
    // The two waits bracket the four seconds: at 3.8 s nothing may have started, and at 3.8 + 0.4
    // = 4.2 s the timer and the banner must both be there.
    w.StepFor(3.8f);
    EXPECT_FALSE(timer->isTimerStarted);
    EXPECT_FALSE(RoundWorld::Map(w.world.host())->isShowingEndWindow);
    w.StepFor(0.4f);
    EXPECT_TRUE(timer->isTimerStarted);
    EXPECT_TRUE(RoundWorld::Map(w.world.host())->isShowingEndWindow);
    // Only the host's own banner shows.
    EXPECT_FALSE(RoundWorld::Map(w.world.peer(1))->isShowingEndWindow);
}

// Client 2 is eliminated before the map loads, so the end of the intro has to treat it
// differently: the other two peers get a free character, and it gets a call to spectate.
TEST(RoundFlow, IntroEndHandsControlToPlayersAndSpectatingToTheEliminated) {
    RoundWorld w(3);
    int spectating = 0;
    // Replaces the spectate hook with a counter before the kill and the load, so that no call is
    // missed and a second one would show.
    In(w.world.peer(2),
       [&] { SpectateHandOff::Of(w.world.peer(2)).spectateRandomPlayer = [&] { ++spectating; }; });
    In(w.world.host(), [] {
        NetworkGameManager* game = NetworkGameManager::Instance().Get();
        game->currentRoundNumber.SetValue(1);
        game->KillPlayer(2);
        game->LoadScene(content::kMapScene);
    });
    ASSERT_TRUE(w.StepUntil([&] { return w.AllOn(content::kMapScene); }));
    // Every peer flies through its own intro while the host waits.
    for (engine::App* app : w.world.peers)
        EXPECT_TRUE(In(*app, [] { return MapIntroHandler::Instance()->InIntro; })) << app->name();
    ASSERT_TRUE(w.StepUntil([&] { return MatchWorld::Manager(w.world.peer(1))->isGameStarted; }));
    // The wait looked at one client; this short margin lets the other peers reach the same state.
    w.StepFor(0.1f);
    for (engine::App* app : w.world.peers) {
        EXPECT_FALSE(In(*app, [] { return MapIntroHandler::Instance()->InIntro; })) << app->name();
        EXPECT_TRUE(MatchWorld::Manager(*app)->isGameStarted) << app->name();
    }
    for (size_t i : {0u, 1u}) {
        PlayerManager* own = In(w.world.peer(i), [] { return PlayerManager::Local().Get(); });
        ASSERT_NE(own, nullptr) << i;
        EXPECT_FALSE(own->forceStopActivity) << i;
    }
    // An eliminated player gets no character on the map, which is why spectating is its only way
    // to follow the round.
    EXPECT_EQ(In(w.world.peer(2), [] { return PlayerManager::Local().Get(); }), nullptr);
    EXPECT_EQ(spectating, 1);
}

// Records the host's loading texts while it waits, to show which waits took place, and measures
// how soon the setup finishes after the last client has loaded.
TEST(RoundFlow, AMapWithoutIntroWaitsForLoadsAndSpawnsOnly) {
    RoundWorld w(3);
    std::vector<std::string> hostTexts;
    In(w.world.host(), [] { NetworkGameManager::Instance()->LoadScene(kNoIntroMap); });
    float loaded = -1;
    HostTimeline host;
    bool attached = false;
    // The attachment happens inside the poll because setup can finish within a second of loading;
    // waiting for all peers first could miss it.
    ASSERT_TRUE(w.StepUntil([&] {
        if (!attached && RoundWorld::Map(w.world.host())) {
            host.Attach(w);
            attached = true;
        }
        // Stores a text when the panel is open and the text differs from the last one stored, so a
        // message that stays up for many steps gives a single entry.
        if (LoadingScreen* loading = In(w.world.host(), [] { return LoadingScreen::Instance().Get(); });
            loading && loading->loadingPanel->isOpen() &&
            (hostTexts.empty() || hostTexts.back() != loading->loadingText->text))
            hostTexts.push_back(loading->loadingText->text);
        // Keeps the first moment the flag is seen; the negative start value marks it as not yet
        // seen.
        if (loaded < 0 && MatchWorld::Manager(w.world.host())->allClientsLoadedScene) loaded = w.clock;
        return host.introEnded >= 0;
    }));
    // The setup event is raised on a map without an intro too, and the host moves on without the
    // usual fixed wait.
    EXPECT_LT(host.introEnded - loaded, 1.0f);  // no intro second to wait for
    // Every peer loaded at once here; the host's own wait is for the spawns.
    EXPECT_EQ(hostTexts, (std::vector<std::string>{"Waiting for host"}));
    // Gives the loading panels time to close on every peer.
    w.StepFor(0.6f);
    for (engine::App* app : w.world.peers) {
        LoadingScreen* loading = In(*app, [] { return LoadingScreen::Instance().Get(); });
        EXPECT_FALSE(loading->loadingPanel->isOpen()) << app->name();
    }
}

TEST(RoundFlow, BannersQueueReplaceAndShowOnce) {
    RoundWorld w(3);
    In(w.world.host(), [] { NetworkGameManager::Instance()->LoadScene(content::kMapScene); });
    ASSERT_TRUE(w.StepUntil([&] { return w.AllOn(content::kMapScene); }));
    // A client's manager: the host's over handler would stop the queue when its countdown ends.
    engine::App& client = w.world.peer(1);
    MapManager* map = RoundWorld::Map(client);
    // Returns "-" when no banner is open, since the text object could still hold the words of the
    // last one.
    auto text = [&] { return map->isShowingEndWindow ? map->endWindowText->text : std::string("-"); };
    // With the second argument true the banner gains the count line. Nobody was killed, so all
    // three peers count as qualified.
    In(client, [&] { map->ShowRoundOverScreen(false, true); });
    EXPECT_EQ(text(), "ROUND OVER\n<size=45>3 Players Qualified!</size>");
    EXPECT_FLOAT_EQ(map->endWindow->color.a, 0.8f);
    // Asked for while the first banner is still up, so it has to wait its turn and the text stays
    // the same for now.
    In(client, [&] { map->ShowRoundOverScreen(true, false); });
    // Together with the 0.2 s below this brackets a display time of about 15 s: still the first
    // banner at 14.9 s, the queued one at 15.1 s.
    w.StepFor(14.9f);
    EXPECT_EQ(text(), "ROUND OVER\n<size=45>3 Players Qualified!</size>");
    w.StepFor(0.2f);
    EXPECT_EQ(text(), "ROUND OVER");  // the queued one follows

    In(client, [&] { map->ShowEliminatedScreen(); });  // replaces at once
    EXPECT_EQ(text(), "ELIMINATED");
    EXPECT_EQ(map->endWindow->color.r, 1.0f);
    // This banner stays for about 4 s. The one it replaced does not come back afterwards, so the
    // window is closed.
    w.StepFor(4.1f);
    EXPECT_EQ(text(), "-");
    In(client, [&] { map->ShowEliminatedScreen(); });  // once a session
    In(client, [&] { map->ShowQualifiedScreen(); });
    EXPECT_EQ(text(), "QUALIFIED");
    w.StepFor(4.1f);
    // The first showing has run out by now, so an open window here could only come from this
    // repeated call.
    In(client, [&] { map->ShowQualifiedScreen(); });  // once a map
    EXPECT_EQ(text(), "-");
}

}  // namespace
