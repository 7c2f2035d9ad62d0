// The lobby scene: characters for everyone, the ready-up board on every peer, the countdown it runs
// on the host and the match it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/match/LobbyReadyManager.h"
#include "game/match/ReadyRule.h"
#include "game/match/TimerHandler.h"
#include "game/player/HealthManager.h"
#include "game/player/PlayerManager.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Both rules round up. For the share, 0.6 x 3 = 1.8 needs 2 players. The expected lengths fit 20 -
// 14 x (players - 1) / (limit - 1): 5 players with a limit of 10 give 20 - 14 x 4 / 9 = 13.8, so
// 14 seconds.
TEST(ReadyRule, SharesAndCountdownLengthsByPlayerCount) {
    struct Case {
        int players;
        int needed;
        int seconds10;  // countdown with a player limit of 10
        int seconds30;  // and of 30
    };
    // The row with 25 players exceeds the limit of 10 on purpose: the length stays at the minimum
    // of 6 and does not drop below it.
    const std::vector<Case> cases = {
        {2, 2, 19, 20}, {3, 2, 17, 20}, {5, 3, 14, 19},
        {10, 6, 6, 16}, {25, 16, 6, 9},  // 0.6 x 25 in single precision is just above 15
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadyRule::PlayersNeeded(0.6f, c.players), c.needed) << c.players;
        EXPECT_EQ(ReadyRule::CountdownSeconds(20, 6, c.players, 10), c.seconds10) << c.players;
        EXPECT_EQ(ReadyRule::CountdownSeconds(20, 6, c.players, 30), c.seconds30) << c.players;
    }
    EXPECT_EQ(ReadyRule::CountdownSeconds(20, 6, 2, 20), 20);
}

struct Lobby {
    MatchWorld world;
    // Returns once every peer can act, so tests may toggle at once. It uses EXPECT because the
    // fatal ASSERT macros cannot be used in a constructor; a failed start is reported, but the
    // test goes on.
    explicit Lobby(size_t clients) {
        world.AddPeer("host");
        for (size_t i = 1; i <= clients; ++i) world.AddPeer("c" + std::to_string(i));
        world.StartSession(clients);
        // Every peer's own character is spawned and handed control.
        EXPECT_TRUE(world.StepUntil([&] {
            for (engine::App* app : world.peers) {
                // Null until the peer's own character has spawned, so it is tested before
                // forceStopActivity is read.
                PlayerManager* own = In(*app, [] { return PlayerManager::Local().Get(); });
                if (!own || own->forceStopActivity) return false;
            }
            return true;
        }));
        world.StepFor(1.1f);  // the first cool-down of the ready button
    }
    static LobbyReadyManager* Board(engine::App& app) {
        return In(app, [] { return LobbyReadyManager::Instance().Get(); });
    }
    static TimerHandler* Timer(engine::App& app) {
        return In(app, [] { return TimerHandler::Instance().Get(); });
    }
    // The 0.2 s let the change reach the host and come back to every board. That is shorter than
    // the button's cool-down, so a test must step about another second before it toggles the same
    // peer again.
    void Toggle(size_t i) {
        In(world.peer(i), [] { LobbyReadyManager::Instance()->ToggleReadyStatus(); });
        world.StepFor(0.2f);
    }
};

TEST(Lobby, EveryoneGetsAnImmuneCharacterAndARowOnEveryBoard) {
    Lobby lobby(2);
    for (engine::App* app : lobby.world.peers) {
        PlayerManager* own = In(*app, [] { return PlayerManager::Local().Get(); });
        EXPECT_TRUE(own->healthManager->isImmune) << app->name();
        LobbyReadyManager* board = Lobby::Board(*app);
        EXPECT_EQ(board->clientReadyStatus.size(), 3u) << app->name();
        EXPECT_EQ(board->playersReadyCount->text, "0 / 3\n<color=green>PLAYERS READY</color>") << app->name();
        // Client 2 is looked up on every board, its own included, which shows that names reach the
        // other peers as well as the row count.
        EXPECT_EQ(board->clientReadyStatus.at(2).playerName->text, "c2") << app->name();
    }
    EXPECT_EQ(MatchWorld::Manager(lobby.world.host())->hostLobbyName, "Classic Lobby");
}

TEST(Lobby, ReadyPlayersStartTheCountdownAndUnreadyingStopsItEverywhere) {
    Lobby lobby(2);  // three players: two must be ready; the limit is 4
    TimerHandler* hostTimer = Lobby::Timer(lobby.world.host());
    TimerHandler* clientTimer = Lobby::Timer(lobby.world.peer(2));
    // One ready player of three is short of the two needed, so nothing may start yet.
    lobby.Toggle(1);
    EXPECT_FALSE(hostTimer->isTimerStarted);
    lobby.Toggle(2);
    EXPECT_TRUE(hostTimer->isTimerStarted);
    EXPECT_TRUE(clientTimer->isTimerStarted);
    // The lower bound leaves slack for the whole-second start stamp and for the 0.2 s already
    // stepped inside Toggle.
    EXPECT_GE(clientTimer->remainingTime, 9);  // 20 - 14 x 2 / 3 = 11 seconds
    EXPECT_LE(clientTimer->remainingTime, 11);
    for (engine::App* app : lobby.world.peers)
        EXPECT_EQ(Lobby::Board(*app)->playersReadyCount->text, "2 / 3\n<color=green>PLAYERS READY</color>");

    // A second toggle within the cool-down is refused.
    In(lobby.world.peer(2), [] { EXPECT_FALSE(LobbyReadyManager::Instance()->canPressReady); });
    // Lets c2's cool-down run out; otherwise the next toggle would be refused and the countdown
    // would go on.
    lobby.world.StepFor(1.0f);
    int overs = 0;
    // Counts only countdowns that run to their end. The cancelled one must leave this at 0, and
    // the later full one must raise it to exactly 1.
    hostTimer->onTimerOver.Add([&] { ++overs; });
    lobby.Toggle(2);
    EXPECT_FALSE(hostTimer->isTimerStarted);
    EXPECT_FALSE(clientTimer->isTimerStarted);
    EXPECT_EQ(overs, 0);

    lobby.world.StepFor(1.0f);
    lobby.Toggle(2);
    // StepUntil allows 1500 frames of 0.02 s, or 30 seconds, which is ample for the 11-second
    // countdown and the scene change.
    ASSERT_TRUE(
        lobby.world.StepUntil([&] { return MatchWorld::Scene(lobby.world.host()) == "Game Selection"; }));
    EXPECT_EQ(overs, 1);
}

// Calls the timer directly, past the ready-up board, so the timer itself has to refuse. Every peer
// is checked, the caller included, because a start that showed only locally would be wrong too.
TEST(Lobby, AClientCannotStartTheCountdown) {
    Lobby lobby(2);
    In(lobby.world.peer(1), [] { TimerHandler::Instance()->StartTimer(5, false, false, false); });
    lobby.world.StepFor(0.3f);
    for (engine::App* app : lobby.world.peers)
        EXPECT_FALSE(Lobby::Timer(*app)->isTimerStarted) << app->name();
}

TEST(Lobby, AHostAloneNeverCountsDown) {
    Lobby lobby(0);
    lobby.Toggle(0);
    // Confirms that the toggle was registered, so the idle timer below is due to the rule for a
    // lone host and not to a lost press.
    EXPECT_TRUE(MatchWorld::Roster(lobby.world.host())->GetPlayerData(0).isReadyInLobby);
    EXPECT_FALSE(Lobby::Timer(lobby.world.host())->isTimerStarted);
}

}  // namespace
