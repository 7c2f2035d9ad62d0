// Team soccer over several peers: goals and the pause after them, full time, overtime, a team left
// empty; the session's scene change asked for once per scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/minigames/SoccerMode.h"
#include "engine/GameObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/match/SpawnRange.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/soccer/GoalsHandler.h"
#include "game/minigames/soccer/SoccerHandler.h"
#include "game/minigames/soccer/TriggerChecker.h"
#include "game/minigames/teams/TeamCreator.h"
#include "net/NetworkManager.h"
#include "net/NetworkSceneManager.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using minigametest::In;
using minigametest::MiniGameWorld;
namespace modes = content::minigames;

// Plays soccer matches on a host, peer 0, and its clients, and checks that every peer ends up
// showing what the host decided. StartSoccer chooses the mode, loads the pitch, shortens the
// host's times and waits for the first ball; Shoot then feeds goals to the host's nets. The tests
// step the world so that results can travel, and read scores, texts and banners on each peer.
// Lookups run inside the peer they concern, because each peer has its own copy of the objects.
template <class T>
T* On(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<T>(); });
}

// Loads the pitch for everyone; `tune` shortens the host's times; returns once the first ball is
// in play.
SoccerHandler* StartSoccer(MiniGameWorld& w, const std::function<void(SoccerHandler&)>& tune) {
    In(w.host(), [&] {
        NetworkGameManager* manager = NetworkGameManager::Instance().Get();
        auto& games = manager->gamesData;
        auto it = std::find_if(games.begin(), games.end(),
                               [](const auto& g) { return g->gameName == modes::kSoccerGame; });
        // The index, like the round number, is set before the scene loads, so the right handler
        // comes up with the pitch. The game has to be in the list, or the index would point past
        // its end.
        manager->choosenGameModeIndex = static_cast<int>(it - games.begin());
        manager->currentRoundNumber.SetValue(1);
        manager->LoadScene(modes::kSoccerMap);
    });
    if (!w.StepUntil([&] { return On<SoccerHandler>(w, 0) != nullptr; }, 3000)) return nullptr;
    SoccerHandler* handler = On<SoccerHandler>(w, 0);
    // Runs once the handler exists but before the first ball is in play, so the shortened times
    // are there when the match comes to use them. Only the host's copy is changed.
    tune(*handler);
    if (!w.StepUntil([&] { return handler->IsBallInPlay(); }, 3000)) return nullptr;
    return handler;
}

// The host's ball reaches a net (`yellowNet` is the one that scores for blue), or leaves it.
void Shoot(MiniGameWorld& w, bool yellowNet, bool enter = true) {
    In(w.host(), [&] {
        GoalsHandler* goals = On<GoalsHandler>(w, 0);
        // The ball must exist, so a goal can be shot only while one is on the pitch. The assertion
        // below leaves just this lambda, and the calling test goes on.
        engine::GameObject* ball = On<SoccerHandler>(w, 0)->soccerBallObject.Get();
        ASSERT_NE(ball, nullptr);
        auto* collider = ball->GetComponent<engine::Collider>();
        TriggerChecker* net = (yellowNet ? goals->yellowGoalTrigger : goals->blueGoalTrigger).Get();
        // Calls the trigger directly, so the ball itself does not move and physics has no say in
        // whether the goal counts.
        if (enter)
            net->OnTriggerEnter(*collider);
        else
            net->OnTriggerExit(*collider);
    });
}

int TeamOf(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [&] { return On<SoccerHandler>(w, p)->localPlayerTeamIndex; });
}

std::string ResultText(MiniGameWorld& w, size_t p) {
    return In(w.peer(p), [&] { return On<SoccerHandler>(w, p)->teamWinText->text; });
}

// Takes a reference object and not a pointer, since the ball may already be destroyed; an empty
// reference, a missing network object and a despawned one all count as not spawned.
bool BallSpawned(engine::App& host, const engine::Ref<engine::GameObject>& ball) {
    return In(host, [&] {
        engine::GameObject* object = ball.Get();
        auto* networked = object ? object->GetComponent<net::NetworkObject>() : nullptr;
        return networked && networked->IsSpawned();
    });
}

TEST(Soccer, GoalPausesPlayThenTheLeadWinsAtFullTime) {
    MiniGameWorld w(3);
    SoccerHandler* host = StartSoccer(w, [](SoccerHandler& h) {
        h.duration = 8;
        h.goalCooldownDuration = 3;
    });
    ASSERT_NE(host, nullptr);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_NE(TeamOf(w, p), SoccerHandler::NO_TEAM_INDEX) << p;
    // Play starts about a second before the main countdown, so 2.5 s leaves some of the 8 s used
    // up and gives the resumed time something to differ from.
    w.StepFor(2.5f);  // the main countdown runs
    const int timeAtGoal = In(w.host(), [] { return TimerHandler::Instance()->remainingTime; });
    // Kept separately because the handler's own reference moves on to the next ball after the
    // pause.
    const engine::Ref<engine::GameObject> firstBall = host->soccerBallObject;

    Shoot(w, false);  // into blue's net: yellow scores
    // The same ball in the other net during the pause counts for nothing.
    Shoot(w, true);
    // Gives the score time to reach the clients before every peer is compared.
    w.StepFor(0.3f);
    for (size_t p = 0; p < w.size(); ++p) {
        GoalsHandler* goals = On<GoalsHandler>(w, p);
        EXPECT_EQ(goals->yellowGoals, 1) << p;
        EXPECT_EQ(goals->blueGoals, 0) << p;
        EXPECT_EQ(goals->yellowGoalsUIText->text, "1") << p;
        EXPECT_EQ(goals->yellowGoalsScreenText->text, "1 <sprite=0>") << p;
    }
    // The ball stays for a while after the goal, so players see it in the net before it goes.
    EXPECT_TRUE(BallSpawned(w.host(), firstBall));
    w.StepFor(2.0f);
    EXPECT_FALSE(BallSpawned(w.host(), firstBall));  // gone two seconds after the goal
    EXPECT_FALSE(host->IsBallInPlay());

    // After 1 + 3 seconds of pause a new ball, then the main time resumes from where it stopped.
    ASSERT_TRUE(w.StepUntil([&] { return host->IsBallInPlay(); }, 300));
    EXPECT_NE(host->soccerBallObject.Get(), firstBall.Get());
    w.StepFor(1.1f);
    const int resumed = In(w.host(), [] { return TimerHandler::Instance()->remainingTime; });
    // The two bounds allow a single tick since play resumed. They rule out both a countdown
    // started over from 8 and one that kept running through the pause.
    EXPECT_LE(resumed, timeAtGoal);
    EXPECT_GE(resumed, timeAtGoal - 1);

    ASSERT_TRUE(w.StepUntil([&] { return host->isMatchEnded; }, 800));
    // Yellow leads 1 to 0, so at full time exactly the blue players are out.
    for (size_t p = 0; p < w.size(); ++p)
        EXPECT_EQ(w.IsOut(p), TeamOf(w, p) == SoccerHandler::BLUE_TEAM_INDEX) << p;
    w.StepFor(2.3f);
    for (size_t p = 0; p < w.size(); ++p) {
        EXPECT_EQ(ResultText(w, p), "YELLOW TEAM WINS!") << p;
        const engine::Color shade =
            In(w.peer(p), [&] { return On<SoccerHandler>(w, p)->teamWinImage->color; });
        EXPECT_FLOAT_EQ(shade.g, 0.92156863f) << p;
        EXPECT_FLOAT_EQ(shade.a, 0.4f) << p;
    }
    w.StepFor(4.2f);
    for (size_t p = 0; p < w.size(); ++p) {
        const bool yellow = TeamOf(w, p) == SoccerHandler::YELLOW_TEAM_INDEX;
        // rfind with position 0 finds the word only at the very start, so this is a prefix test
        // and the rest of the banner may vary. Winners and losers see different banners at first;
        // the next check expects the same one for all.
        EXPECT_EQ(w.Banner(p).rfind(yellow ? "QUALIFIED" : "ROUND OVER", 0), 0u) << p << ": " << w.Banner(p);
    }
    w.StepFor(4.2f);
    for (size_t p = 0; p < w.size(); ++p) EXPECT_EQ(w.Banner(p).rfind("ROUND OVER", 0), 0u) << p;

    std::string next;
    ASSERT_TRUE(w.StepUntilSessionMovesOn(modes::kSoccerMap, &next));
    EXPECT_EQ(next, Utils::GAME_SELECTION_SCENE);
}

TEST(Soccer, AGoalBeforeTheMainCountdownStartsKeepsTheWholeMainTime) {
    MiniGameWorld w(1);
    SoccerHandler* host = StartSoccer(w, [](SoccerHandler& h) {
        h.duration = 20;
        h.goalCooldownDuration = 2;
    });
    ASSERT_NE(host, nullptr);
    // No step comes between the start of play and this goal, so the main countdown is still
    // waiting to begin.
    Shoot(w, false);  // inside the second before the main countdown starts
    // The main countdown asked for before the goal never starts: the pause runs, then the main time.
    ASSERT_TRUE(w.StepUntil([&] { return host->IsBallInPlay(); }, 300));
    w.StepFor(1.5f);
    EXPECT_FALSE(host->isMatchEnded);
    const int left = In(w.host(), [] { return TimerHandler::Instance()->remainingTime; });
    // The pause lasts 1 + 2 s and 1.5 s of play follow. A countdown running through all of it
    // would be down to about 15, while one that starts after the pause is still above 17.
    EXPECT_GE(left, 17);
    EXPECT_LE(left, 20);
}

TEST(Soccer, ATieAtFullTimeGoesToGoldenGoalOvertime) {
    struct Case {
        bool goalInOvertime;
        std::string result;
        int eliminated;
    };
    // Each case gets its own world and ends in a different way: blue scores in overtime, or
    // overtime runs out with the score still level.
    for (const Case& c : {Case{true, "BLUE TEAM WINS!", 1}, Case{false, "MATCH DRAWN!", 0}}) {
        MiniGameWorld w(1);
        SoccerHandler* host = StartSoccer(w, [](SoccerHandler& h) {
            h.duration = 2;
            h.overtimeAlertCooldown = 2;
            h.overtimeDuration = 3;
        });
        ASSERT_NE(host, nullptr) << c.result;
        const engine::Ref<engine::GameObject> firstBall = host->soccerBallObject;
        // Nobody shoots in the 2 s of main time, so the tie is 0 to 0.
        ASSERT_TRUE(w.StepUntil([&] { return host->isGameInOvertime; }, 300)) << c.result;
        // Overtime does not carry on with the old ball; it is removed and a new one comes after
        // the alert.
        EXPECT_FALSE(BallSpawned(w.host(), firstBall)) << c.result;
        EXPECT_FALSE(host->isMatchEnded) << c.result;
        w.StepFor(0.2f);
        for (size_t p = 0; p < w.size(); ++p) {
            EXPECT_TRUE(On<SoccerHandler>(w, p)->isGameInOvertime) << p;
            EXPECT_TRUE(In(w.peer(p), [&] {
                return On<SoccerHandler>(w, p)->overtimePanel->gameObject().activeSelf();
            })) << p;
        }
        ASSERT_TRUE(w.StepUntil([&] { return host->IsBallInPlay(); }, 300)) << c.result;
        if (c.goalInOvertime) {
            w.StepFor(1.2f);
            Shoot(w, true);  // into yellow's net: blue's golden goal
            // One frame is enough, because a golden goal ends the match at once, without the pause
            // that follows a goal in main time.
            w.Step();
            EXPECT_TRUE(host->isMatchEnded) << c.result;
        }
        // Passes straight away after the golden goal; in the other case it waits for the overtime
        // to run out.
        ASSERT_TRUE(w.StepUntil([&] { return host->isMatchEnded; }, 400)) << c.result;
        w.StepFor(2.3f);
        for (size_t p = 0; p < w.size(); ++p) EXPECT_EQ(ResultText(w, p), c.result) << p;
        // There is one player on each side, so a winner means one elimination and a draw means
        // none.
        EXPECT_EQ(static_cast<int>(w.size()) - w.Alive(), c.eliminated) << c.result;
    }
}

TEST(Soccer, ATeamLeftEmptyTerminatesTheMatchAndEliminatesNobody) {
    MiniGameWorld w(1);
    // The long duration keeps full time out of the way, so the end that follows comes from the
    // empty team.
    SoccerHandler* host = StartSoccer(w, [](SoccerHandler& h) { h.duration = 30; });
    ASSERT_NE(host, nullptr);
    // With two peers in two teams, one leaving empties a side.
    w.Leave(1);
    ASSERT_TRUE(w.StepUntil([&] { return host->isMatchEnded; }, 100));
    w.StepFor(2.3f);
    EXPECT_EQ(ResultText(w, 0), "MATCH TERMINATED!\n<size=45>Opponent Team left the game!</size>");
    EXPECT_FALSE(w.IsOut(0));
    w.StepFor(4.2f);
    // The remaining player goes through even though nobody won on goals.
    EXPECT_EQ(w.Banner(0).rfind("QUALIFIED", 0), 0u) << w.Banner(0);
}

TEST(Soccer, APlayerFallingIntoANetIsPutBackOnItsTeamsBoxLine) {
    MiniGameWorld w(1);
    ASSERT_NE(StartSoccer(w, [](SoccerHandler& h) { h.duration = 30; }), nullptr);
    for (size_t p = 0; p < w.size(); ++p) {
        const int team = TeamOf(w, p);
        ASSERT_NE(team, SoccerHandler::NO_TEAM_INDEX) << p;
        In(w.peer(p), [&] {
            PlayerManager* own = PlayerManager::Local().Get();
            // Each peer passes its own character to its own copy of the net. It is the blue net
            // for both players, which shows that the place they return to depends on their team
            // and not on the net they fell into.
            On<GoalsHandler>(w, p)->blueGoalTrigger->OnTriggerEnter(
                *own->GetComponent<engine::CharacterController>());
        });
        const SpawnRange& box = *On<TeamCreator>(w, p)->teams[static_cast<size_t>(team)].teamSpawnRange;
        const engine::Vector3 lower = box.lower(), upper = box.upper();
        // Read without a step in between, so the trigger must move the player within the call.
        const engine::Vector3 at =
            In(w.peer(p), [] { return PlayerManager::Local()->transform().position(); });
        EXPECT_NEAR(at.y, lower.y + 2, 1e-3f) << p;
        // The fraction of the way along the box in x must also fit z: if x is 0.4 of the way from
        // lower to upper, z must be too. That puts the player on the line between the corners and
        // not just inside the box. It needs corners that differ in x.
        const float t = (at.x - lower.x) / (upper.x - lower.x);
        EXPECT_GE(t, -1e-4f) << p;
        EXPECT_LE(t, 1 + 1e-4f) << p;
        EXPECT_NEAR(at.z, lower.z + (upper.z - lower.z) * t, 1e-3f) << p;
    }
}

TEST(SceneChange, AskedForOncePerScene) {
    MiniGameWorld w(1, false);
    int loads = 0;
    In(w.host(), [&] {
        net::NetworkManager* manager = w.host().FindObjectOfType<net::NetworkManager>();
        const uint64_t own = manager->LocalClientId();
        manager->SceneManager().OnLoad.Add([&loads, own](uint64_t client, const std::string&) {
            // The event also reports other clients, so counting only the host's own id makes one
            // scene change count once however many peers load it.
            if (client == own) ++loads;
        });
        NetworkGameManager* match = NetworkGameManager::Instance().Get();
        // Three requests come in the same scene before any step. Only the first may take effect;
        // the later ones, even for a different scene, are dropped.
        match->LoadScene(Utils::GAME_SELECTION_SCENE);
        match->OnGameEnd();  // a second end in the same scene
        match->LoadScene(Utils::WINNING_SCENE);
    });
    w.StepFor(1.0f);
    EXPECT_EQ(loads, 1);
    // The count alone would not tell which request won; the scene name shows it was the first and
    // not the last.
    EXPECT_EQ(minigametest::MatchWorld::Scene(w.host()), Utils::GAME_SELECTION_SCENE);
    // In the next scene a change may be asked for again.
    In(w.host(), [] { NetworkGameManager::Instance()->LoadScene(Utils::GAME_SELECTION_SCENE); });
    w.StepFor(1.0f);
    // The total is now two, so the block was lifted by the scene change, even though the new
    // request names the scene already loaded.
    EXPECT_EQ(loads, 2);
}

}  // namespace
