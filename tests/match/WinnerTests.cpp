// The session's end: each peer's reward and its summary, and the winner scene's timeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/Utils.h"
#include "game/app/ads/InterstitialAds.h"
#include "game/app/ui/View.h"
#include "game/match/ConnectionManager.h"
#include "game/match/PauseManager.h"
#include "game/match/RewardsManager.h"
#include "services/Services.h"
#include "services/embedded/SimulatedGameServices.h"
#include "tests/match/MatchWorld.h"
#include "tests/match/OnlineServices.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Each case sets a round count and one random draw, then compares the payout with a hand-worked
// sum. In the first, 15 + 0.34 x 15 = 20.1 is taken as r = 20, and three rounds without the win
// pay 3 x 20 = 60. The same world then goes on to the selection and the lobby to time the summary.
TEST(Rewards, TheRewardTableAndTheSummaryAfterTheNextLobby) {
    struct Case {
        int q;
        bool winner;
        double draw;  // r = 15 + the draw's share of 15
        int earned;
    };
    const std::vector<Case> cases = {
        {3, false, 0.34, 60},  // r = 20
        {4, true, 0.0, 160},   // 4 x 15 + 4 x 25
        {0, true, 0.5, 0},     // nothing survived: nothing earned, no win counted
    };
    // A new world per case keeps the earned amount and the scheduled summary of one case out of
    // the next.
    for (const Case& c : cases) {
        MatchWorld world;
        world.AddPeer("host");
        world.StartSession(0);
        engine::App& host = world.host();
        RewardsManager* rewards = In(host, [] { return RewardsManager::Instance().Get(); });
        // The draw has to be scripted before the reward call that consumes it; otherwise the
        // amount would vary from run to run.
        host.random().Script({c.draw});
        In(host, [&] {
            // The round count is written directly instead of playing the rounds, so the payout
            // depends on nothing but this number, the win flag and the draw.
            NetworkGameManager::Instance()->qualifiedRounds = c.q;
            rewards->CalculateAndGiveRewards(c.winner);
        });
        EXPECT_EQ(rewards->earnedQuazels, c.earned) << c.q;
        EXPECT_TRUE(rewards->isScreenScheduled);

        // The summary waits through the selection and shows a second after the lobby has loaded,
        // closing an open pause menu first.
        In(host, [] { NetworkGameManager::Instance()->LoadScene(Utils::GAME_SELECTION_SCENE); });
        // Two seconds is longer than the one-second delay, so a countdown that already ran in the
        // selection scene would have opened the summary here.
        world.StepFor(2.0f);
        EXPECT_FALSE(rewards->isSessionScreenActive);
        In(host, [] { NetworkGameManager::Instance()->LoadScene(content::kLobbyScene); });
        ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(host) == content::kLobbyScene; }));
        // The pause menu opens 0.2 s after the lobby is reached, and the 0.9 s below brings the
        // total to 1.1 s. The menu is therefore already open when the summary's second runs out.
        world.StepFor(0.2f);
        PauseManager* pause = In(host, [] { return PauseManager::Instance().Get(); });
        In(host, [&] { pause->PauseGame(); });
        world.StepFor(0.9f);
        EXPECT_TRUE(rewards->isSessionScreenActive) << c.q;
        EXPECT_FALSE(pause->isPaused);
        // Pausing stays blocked for as long as the summary is up, and closing the summary below
        // gives it back.
        EXPECT_FALSE(pause->AllowPausing);
        EXPECT_EQ(rewards->sessionSummaryText->text, "Qualified Rounds: " + std::to_string(c.q) +
                                                         "\nQuazels Earned: " + std::to_string(c.earned) +
                                                         " <sprite=0>");
        In(host, [&] { rewards->CloseSesstionSummary(); });
        EXPECT_FALSE(rewards->isSessionScreenActive);
        EXPECT_TRUE(pause->AllowPausing);
    }
}

// A won match goes to the matches-won leaderboard only while the game services have a signed-in
// user; the report's completion is logged either way.
TEST(Rewards, AWonMatchIsReportedToTheLeaderboardOnlyForASignedInUser) {
    // The two passes differ only in the sign-in, so any difference in score or log comes from
    // that.
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn);
        MatchWorld world;
        engine::App& host = world.AddPeer("host");
        world.StartSession(0);
        // A borrowed pointer: the factory below hands ownership to the installed services, and the
        // test keeps this only to sign in and to read the reported score.
        services::embedded::SimulatedGameServices* games = nullptr;
        In(host, [&] {
            services::ServicesOptions options{.backend = matchtest::MakeBackend(world)};
            options.makeGameServices = [&](engine::App& a, auto backend, auto clock) {
                auto simulated = std::make_unique<services::embedded::SimulatedGameServices>(
                    a, services::embedded::EmbeddedMinterOf(backend), std::move(clock),
                    services::embedded::SimulatedGameServicesAccount{"u1", "Kim"});
                // The raw pointer has to be taken before the move, which leaves `simulated` empty.
                games = simulated.get();
                return std::unique_ptr<services::GameServices>(std::move(simulated));
            };
            services::Services::Install(host, std::move(options));
            Utils::enableDebugLogs() = true;
            // The win count is read back through this instance further down, so one is created if
            // the world has not brought its own.
            if (!DatabaseHandler::Instance())
                host.CreateGameObject("Database").AddComponent<DatabaseHandler>();
        });
        ASSERT_NE(games, nullptr);
        if (signedIn) In(host, [&] { (void)matchtest::Await(world, games->Authenticate()); });
        // Capturing starts after the sign-in and before the reward call, so the log checks see the
        // report's lines and nothing from the setup.
        engine::LogCapture log(host.log());
        In(host, [&] {
            NetworkGameManager::Instance()->qualifiedRounds = 2;
            RewardsManager::Instance()->CalculateAndGiveRewards(true);
        });
        // The report finishes asynchronously; half a second of frames lets its completion reach
        // the log before the checks.
        world.StepFor(0.5f);
        const int matchesWon =
            In(host, [] { return DatabaseHandler::Instance()->userStatsObject.matchesWon; });
        const std::string board =
            In(host, [] { return RewardsManager::Instance()->matchesWonLeaderboardId; });
        EXPECT_EQ(matchesWon, 1);
        // The player's own statistic is 1 in both passes, so the win counts locally even without a
        // user. Only the leaderboard depends on the sign-in, and its score reads 0 when nothing
        // was reported.
        EXPECT_EQ(games->ReportedScore(board), signedIn ? matchesWon : 0);
        EXPECT_EQ(log.Contains("========= SCORE UPDATED TO LEADERBOARD ========="), signedIn);
        EXPECT_EQ(log.Contains("User is not authenticated!"), !signedIn);
    }
}

// The client is made the winner on purpose: if the scene dressed the host's avatar as the host,
// the name checks would find "host" instead of "c1".
TEST(WinnerScene, TheWinnerIsDressedOnEveryPeerAndEveryoneReturnsAfterTwentyFiveSeconds) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    // The order matters: the host's player has to be dead before the game ends, so that client 1
    // is the only candidate left for the win.
    In(world.host(), [] {
        NetworkGameManager* match = NetworkGameManager::Instance().Get();
        match->currentRoundNumber.SetValue(1);
        match->KillPlayer(0);
        match->OnGameEnd();  // client 1 is the last one standing
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(world.peer(1)) == Utils::WINNING_SCENE; }));
    // Counts the time spent waiting for the figures, so the later step can be shortened by it. If
    // they appear after 0.5 s, 23.5 s remain to reach the 24-second mark.
    float t = 0;
    // Gives an empty string while no object carries the tag, so the loop below keeps polling until
    // the avatar has spawned and been named.
    auto figureName = [&](engine::App& app, const char* tag) {
        engine::GameObject* figure = In(app, [&] { return app.FindWithTag(tag); });
        return figure ? figure->name() : std::string();
    };
    while (t < 3 && (figureName(world.host(), Utils::PLAYER_TAG) != "c1" ||
                     figureName(world.peer(1), Utils::OTHER_PLAYER_TAG) != "c1")) {
        world.Step();
        t += MatchWorld::kFrame;
    }
    // The avatar the host spawns stands for the winner on every peer, whoever won.
    EXPECT_EQ(figureName(world.host(), Utils::PLAYER_TAG), "c1");
    // The client finds the avatar under the other player's tag even though it won, because the
    // host spawned it.
    EXPECT_EQ(figureName(world.peer(1), Utils::OTHER_PLAYER_TAG), "c1");
    // The host must still be in the winner scene at 24 s, and the client must reach the lobby
    // within the bounded wait that follows; together they bracket the return.
    world.StepFor(24.0f - t);
    EXPECT_EQ(MatchWorld::Scene(world.host()), Utils::WINNING_SCENE);
    ASSERT_TRUE(
        world.StepUntil([&] { return MatchWorld::Scene(world.peer(1)) == content::kLobbyScene; }, 100));
}

}  // namespace

namespace {

TEST(Leaving, LeavingTwiceOrAfterTheSessionDoesNothingMore) {
    MatchWorld world;
    for (const char* name : {"host", "c1"}) world.AddPeer(name);
    world.StartSession(1);
    engine::App& client = world.peer(1);
    int stops = 0;
    In(client, [&] { ConnectionManager::Instance()->onClientStopped.Add([&] { ++stops; }); });
    PauseManager* pause = In(client, [] { return PauseManager::Instance().Get(); });
    // The object has to survive the scene change to the menu, because `ads` is read after it.
    InterstitialAds* ads = In(client, [&] {
        engine::GameObject& object = client.CreateGameObject("Interstitial");
        client.DontDestroyOnLoad(object);
        return &object.AddComponent<InterstitialAds>();
    });
    world.Step();
    // Both calls run with no frame between them, so the second arrives while the first leave is
    // still under way.
    In(client, [&] {
        pause->LeaveGame();
        pause->LeaveGame();
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(client) == "Menu"; }));
    // Extra frames after the menu has loaded give a second stop notice time to arrive and spoil
    // the count.
    world.StepFor(0.3f);
    EXPECT_EQ(stops, 1);
    // Exactly one side may hold: shown with a counter other than 1, or not shown with a counter of
    // 1. Two unshown occasions would make the counter 2 and fail the check.
    EXPECT_TRUE(ads->isShownLastTime != (ads->notShownCounter == 1))
        << "the leave is one advertising occasion: shown, or counted as not shown";
    EXPECT_FALSE(MatchWorld::Error(client).showError);  // a leave of its own is no error
    // Only the host's own entry is left, so the leave also reached the other side.
    EXPECT_EQ(MatchWorld::RosterCount(world.host()), 1);
}

}  // namespace
