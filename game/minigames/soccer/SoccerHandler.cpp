/*
 * Leads a soccer match through play, goal pauses, overtime and the end. On the server each phase
 * is one handler on the shared timer plus a countdown that begins a second later: SetTimerOver
 * installs the handler and advances phase_, and StartTimer must follow it because it takes that
 * number along. Goals reach the server's phases through GoalsHandler, departures through the
 * roster, and WinCheck and EndGame settle the outcome. Every peer looks up its own team and shows
 * overtime or the result when OnGameEndedRpc arrives.
 */
#include "game/minigames/soccer/SoccerHandler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/math/Color.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/View.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerData.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/items/Item.h"
#include "game/minigames/soccer/GoalsHandler.h"
#include "game/minigames/teams/TeamCreator.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace {

// What each result shows: banner text and colour (codes 0 to 3).
struct ResultLook {
    const char* text;
    engine::Color color;
};

// EndScreens indexes this table with the result code, so the order of the rows has to match the
// codes.
const ResultLook kResults[] = {
    {"YELLOW TEAM WINS!", engine::Color(1, 0.92156863f, 0.015686275f, 1)},
    {"BLUE TEAM WINS!", engine::Color(0, 0, 1, 1)},
    {"MATCH DRAWN!", engine::Color(0, 1, 0, 1)},
    {"MATCH TERMINATED!\n<size=45>Opponent Team left the game!</size>", engine::Color(1, 0, 0, 1)},
};

engine::GameObject* Crosshair() {
    TouchControls* controls = TouchControls::Instance().Get();
    return controls ? controls->crosshair.Get() : nullptr;
}

// Despawns a networked object the host spawned, when it still is spawned.
void DespawnIfSpawned(engine::GameObject* object) {
    if (!object) return;
    if (auto* networked = object->GetComponent<net::NetworkObject>(); networked && networked->IsSpawned())
        networked->Despawn(true);
}

}  // namespace

void SoccerHandler::Start() {
    networkGameManager = NetworkGameManager::Instance();
    playerDataHandler = PlayerDataHandler::Instance();
    if (MapManager* map = MapManager::Instance().Get())
        map->onMapSetupFinished.Add(this, [this] { OnMapSetupFinished(); });
    TeamCreator* creator = teamCreator.Get();
    if (IsServer()) {
        if (creator) {
            // Subscribed before the allotment is asked for, so teams assigned within that call are
            // not missed.
            creator->onTeamsAssigned.Add(this, [this] { OnTeamsAssigned(); });
            creator->AlottPlayersToTeams();
        }
        if (MapManager* map = MapManager::Instance().Get())
            map->onMatchCanStart.Add(this, [this] { StartGame(); });
        if (PlayerDataHandler* roster = playerDataHandler.Get())
            roster->onPlayerDataRemoved.Add(this, [this](const PlayerData& data) { OnPlayerLeft(data); });
    }
    if (!creator) return;
    // The team list may have arrived before this object started. In that case the lookup is made
    // now, as waiting for the event could mean waiting for something already past.
    if (creator->isReceivedTeamMemberList)
        LookUpOwnTeam();
    else
        creator->onReceivedTeamList.Add(this, [this] { LookUpOwnTeam(); });
}

void SoccerHandler::LookUpOwnTeam() {
    TeamCreator* creator = teamCreator.Get();
    net::NetworkManager* manager = GetNetworkManager();
    if (!creator || !manager) return;
    const uint64_t own = manager->LocalClientId();
    // Stays at this value when the client is in none of the teams; otherwise the first team that
    // lists it wins.
    localPlayerTeamIndex = NO_TEAM_INDEX;
    for (size_t t = 0; t < creator->teams.size(); ++t) {
        const std::vector<uint64_t>& members = creator->teams[t].teamMembers;
        if (std::find(members.begin(), members.end(), own) != members.end()) {
            localPlayerTeamIndex = static_cast<int>(t);
            break;
        }
    }
    Utils::DebugLog("My Team index " + std::to_string(localPlayerTeamIndex));
}

void SoccerHandler::OnTeamsAssigned() {
    if (TeamCreator* creator = teamCreator.Get()) creator->StartCoroutine(creator->spawnAllPlayers());
}

void SoccerHandler::OnMapSetupFinished() {
    if (TeamCreator* creator = teamCreator.Get()) creator->EnableTeamOutline();
    if (GoalsHandler* goals = goalsHandler.Get()) goals->InitializeFallTriggers();
    if (View* panel = goalIndicatorPanel.Get()) panel->Show();
}

// ---------------------------------------------------------------- host

void SoccerHandler::StartGame() {
    SpawnBall();
    SpawnSticks();
    if (GoalsHandler* goals = goalsHandler.Get()) {
        goals->InitializeGoalTriggers();
        // Subscribed on the server only, so the other peers raise the event without driving the
        // phases.
        goals->OnGoalOccur.Add(this, [this](int32_t team) { OnGoalOccur(team); });
    }
    SetTimerOver([this] { OnMainGameTimerOver(); });
    // A goal can fall in the second before the countdown starts, when the timer has no remaining
    // time to offer; OnGoalOccur then falls back on this value.
    mainTimeLeft_ = duration;
    StartTimer(duration, true, false);
}

void SoccerHandler::SpawnBall() {
    engine::Transform* point = soccerBallSpawnPoint.Get();
    engine::GameObject& ball =
        app().Instantiate(soccerBallPrefab, point ? point->position() : engine::Vector3(),
                          point ? point->rotation() : engine::Quaternion::identity());
    if (auto* networked = ball.GetComponent<net::NetworkObject>()) (void)networked->Spawn(true);
    // Both references are replaced at every spawn, so soccerBallObject means the newest ball.
    // Setting isBallInPlay_ afterwards lets the nets score again.
    soccerBallObject = engine::Ref<engine::GameObject>(ball);
    engine::Rigidbody* body = ball.GetComponent<engine::Rigidbody>();
    soccerBallRB = body ? engine::Ref<engine::Rigidbody>(*body) : engine::Ref<engine::Rigidbody>();
    isBallInPlay_ = true;
}

void SoccerHandler::DespawnBall(engine::Ref<engine::GameObject> ball) {
    DespawnIfSpawned(ball.Get());
}

void SoccerHandler::SpawnSticks() {
    TeamCreator* creator = teamCreator.Get();
    if (!creator) return;
    // Only the first two teams get sticks. Each member gets one, with that member as its holder
    // and its network owner.
    for (size_t t = 0; t < creator->teams.size() && t < 2; ++t) {
        const std::string& stick = t == YELLOW_TEAM_INDEX ? yellowTeamSoccerStick : blueTeamSoccerStick;
        for (uint64_t member : creator->teams[t].teamMembers) {
            engine::GameObject& object = app().Instantiate(stick);
            if (Item* item = object.GetComponent<Item>()) item->SetHolder(member);
            if (auto* networked = object.GetComponent<net::NetworkObject>())
                (void)networked->SpawnWithOwnership(member, true);
        }
    }
}

void SoccerHandler::OnGoalOccur(int32_t /*teamIndex*/) {
    engine::Ref<engine::GameObject> ball = soccerBallObject;
    // The ball stays visible for two more seconds, so it is brought to rest first.
    if (engine::Rigidbody* body = soccerBallRB.Get()) {
        body->SetVelocity(engine::Vector3());
        body->SetAngularVelocity(engine::Vector3());
    }
    // The ball that scored goes, not whichever ball is current two seconds from now.
    Invoke([this, ball] { DespawnBall(ball); }, 2);
    // Overtime starts from a level score, so a single goal decides it and no pause or new ball
    // follows.
    if (isGameInOvertime) {
        WinCheck();
        return;
    }
    TimerHandler* timer = TimerHandler::Instance().Get();
    // A goal before the main countdown has started keeps the time that was asked for.
    remainingTime = timer && timer->isTimerStarted ? timer->remainingTime : mainTimeLeft_;
    // The main countdown stops during the pause. A goal with 75 seconds left stores 75, and
    // OnGoalCooldownTimerOver starts the next stretch of play with that number.
    if (timer) timer->InterruptTimer();
    SetTimerOver([this] { OnGoalCooldownTimerOver(); });
    StartTimer(goalCooldownDuration, false, true);
}

void SoccerHandler::OnGoalCooldownTimerOver() {
    // The nets are reset before the new ball appears, so they are ready for it.
    if (GoalsHandler* goals = goalsHandler.Get()) goals->ResetGoalTriggers();
    SpawnBall();
    SetTimerOver([this] { OnMainGameTimerOver(); });
    // Stored again for the same reason as in StartGame: a goal within the next second must keep
    // this time and not the one of an earlier stretch.
    mainTimeLeft_ = remainingTime;
    StartTimer(remainingTime, true, false);
}

void SoccerHandler::OnMainGameTimerOver() {
    Utils::DebugLog("Main timer ended");
    WinCheck();
}

void SoccerHandler::OnOvertimeCooldownOvers() {
    SpawnBall();
    SetTimerOver([this] { OnOvertimeTimerOvers(); });
    StartTimer(overtimeDuration, true, false);
}

void SoccerHandler::OnOvertimeTimerOvers() {
    Utils::DebugLog("Overtime ended");
    WinCheck();
}

// Decides by the totals. At 2:2 after normal time overtime is set up; at 2:2 after overtime the
// match is drawn and no team is killed; at 3:2 the losing team is killed and the match ends. The
// overtime tie is tested first, because the second branch would otherwise start overtime again.
void SoccerHandler::WinCheck() {
    GoalsHandler* goals = goalsHandler.Get();
    const int32_t blue = goals ? goals->blueGoals : 0;
    const int32_t yellow = goals ? goals->yellowGoals : 0;
    int32_t code = 0;
    if (blue == yellow && isGameInOvertime) {
        Utils::DebugLog("Both Team Wins");
        EndGame();
        code = BOTH_TEAM_INDEX;
    } else if (blue == yellow) {
        isGameInOvertime = true;
        // Between normal time and overtime a ball that reaches a net must not score, and
        // OnOvertimeCooldownOvers brings a new ball into play.
        isBallInPlay_ = false;
        DespawnBall(soccerBallObject);
        SetTimerOver([this] { OnOvertimeCooldownOvers(); });
        StartTimer(overtimeAlertCooldown, false, true);
        Utils::DebugLog("OVERTIME");
        code = NO_TEAM_INDEX;
    } else if (yellow > blue) {
        Utils::DebugLog("Yellow Wins");
        KillTeam(BLUE_TEAM_INDEX);
        EndGame();
        code = YELLOW_TEAM_INDEX;
    } else {
        Utils::DebugLog("Blue Wins");
        KillTeam(YELLOW_TEAM_INDEX);
        EndGame();
        code = BLUE_TEAM_INDEX;
    }
    // The message also announces overtime: NO_TEAM_INDEX means the match goes on, the other codes
    // end it.
    OnGameEndedRpc(code);
}

void SoccerHandler::KillTeam(int teamIndex) {
    TeamCreator* creator = teamCreator.Get();
    NetworkGameManager* manager = networkGameManager.Get();
    if (!creator || !manager || static_cast<size_t>(teamIndex) >= creator->teams.size()) return;
    // Copied, so a change to the team while its members are being killed cannot upset the loop.
    const std::vector<uint64_t> members = creator->teams[static_cast<size_t>(teamIndex)].teamMembers;
    for (uint64_t member : members) manager->KillPlayer(member);
}

void SoccerHandler::EndGame() {
    // A second departure or empty team after the decision changes nothing.
    if (isMatchEnded) return;
    isMatchEnded = true;
    isBallInPlay_ = false;
    Utils::DebugLog("Game has ended!");
    if (TimerHandler* timer = TimerHandler::Instance().Get()) timer->InterruptTimer();
    if (GoalsHandler* goals = goalsHandler.Get()) goals->DisableGoalTriggers();
    // The ball and the items held by living players are removed at once, so the end screens run
    // without them.
    DespawnBall(soccerBallObject);
    if (PlayerDataHandler* roster = playerDataHandler.Get())
        for (uint64_t id : roster->GetAlivePlayerIdsList())
            if (Item* item = roster->GetPlayerHoldingItem(id)) DespawnIfSpawned(&item->gameObject());
    // Installing this handler also advances the phase, which drops a countdown still waiting to
    // start. The 15 leaves room for EndScreens, which takes up to 2 + 4 + 4 = 10 seconds.
    SetTimerOver([this] { OnEndGameTimerOver(); });
    StartTimer(15, false, false);
}

void SoccerHandler::OnEndGameTimerOver() {
    if (NetworkGameManager* manager = networkGameManager.Get()) manager->OnGameEnd();
}

void SoccerHandler::OnPlayerLeft(const PlayerData& data) {
    if (isMatchEnded) return;
    TeamCreator* creator = teamCreator.Get();
    if (!creator) return;
    // Judged without the leaver, whichever of the roster's subscribers runs first.
    const bool emptyTeam = std::any_of(creator->teams.begin(), creator->teams.end(), [&](const auto& team) {
        return std::all_of(team.teamMembers.begin(), team.teamMembers.end(),
                           [&](uint64_t id) { return id == data.clientId; });
    });
    if (!emptyTeam) return;
    // Nobody is killed here, so the players who remain see the qualified screen in EndScreens.
    EndGame();
    OnGameEndedRpc(MATCH_TERMINATED_INDEX);
}

// Clear removes every subscriber of the timer's event, not just this object's, so exactly one
// handler is left for the coming countdown. Without a timer the phase does not advance.
void SoccerHandler::SetTimerOver(std::function<void()> handler) {
    TimerHandler* timer = TimerHandler::Instance().Get();
    if (!timer) return;
    ++phase_;
    timer->onTimerOver.Clear();
    timer->onTimerOver.Add(this, std::move(handler));
}

// The phase is passed by value and compared after the wait. If a countdown is asked for in phase 4
// and a goal makes it phase 5 within the second, 4 no longer matches and the first request lapses.
void SoccerHandler::StartTimer(int length, bool intenseEnding, bool ticks) {
    StartCoroutine(DelayedTimer(phase_, length, intenseEnding, ticks));
}

engine::Coroutine SoccerHandler::DelayedTimer(int phase, int length, bool intenseEnding, bool ticks) {
    co_await engine::WaitForSecondsRealtime(1);
    // A goal, a tie or the end in the meantime asked for another countdown: this one is dropped.
    if (phase != phase_) co_return;
    if (TimerHandler* timer = TimerHandler::Instance().Get())
        timer->StartTimer(length, false, intenseEnding, ticks);
}

// ---------------------------------------------------------------- every peer

void SoccerHandler::OnGameEndedRpc(int32_t code) {
    NET_RPC_SEND(OnGameEndedRpc, code);
    // Codes out of range are dropped here because EndScreens uses the code as an index without a
    // further check.
    if (code < NO_TEAM_INDEX || code > MATCH_TERMINATED_INDEX) return;
    AudioManager* audio = AudioManager::Instance().Get();
    if (code == NO_TEAM_INDEX) {
        // The server set this in WinCheck; the other peers learn of overtime here.
        isGameInOvertime = true;
        engine::GameObject* crosshair = Crosshair();
        // Remembered so that closing the panel restores the crosshair as it was: one that was
        // hidden before overtime stays hidden.
        previousCrosshairEnabledStatus = crosshair && crosshair->activeSelf();
        if (crosshair) crosshair->SetActive(false);
        if (View* panel = overtimePanel.Get()) {
            panel->Show(6);
            panel->onClose.Add(this, [this] {
                if (engine::GameObject* c = Crosshair()) c->SetActive(previousCrosshairEnabledStatus);
            });
        }
        if (audio) audio->ForcePlay(OVERTIME_SOUND_KEY);
        return;
    }
    // A draw and a terminated match end without this sound, but they show the end screens like a
    // win.
    if ((code == YELLOW_TEAM_INDEX || code == BLUE_TEAM_INDEX) && audio)
        audio->ForcePlay(SOCCER_END_SOUND_KEY);
    StartCoroutine(EndScreens(code));
}

engine::Coroutine SoccerHandler::EndScreens(int32_t code) {
    co_await engine::WaitForSecondsRealtime(2);
    // NO_TEAM_INDEX has already returned in OnGameEndedRpc, so the code names a real row. The
    // image takes the row's colour at an opacity of 0.4, the outline takes it in full.
    const ResultLook& look = kResults[code];
    if (engine::Text* text = teamWinText.Get()) text->text = look.text;
    if (engine::Image* image = teamWinImage.Get())
        image->color = engine::Color(look.color.r, look.color.g, look.color.b, 0.4f);
    if (engine::Image* outline = teamWinUIOutline.Get()) outline->color = look.color;
    if (engine::GameObject* crosshair = Crosshair(); crosshair && crosshair->activeSelf())
        crosshair->SetActive(false);
    if (View* panel = teamWinPanel.Get()) panel->Show();
    co_await engine::WaitForSecondsRealtime(4);
    if (View* panel = teamWinPanel.Get()) panel->Hide();
    NetworkGameManager* manager = networkGameManager.Get();
    MapManager* map = MapManager::Instance().Get();
    // A player already marked as eliminated skips this screen and its four seconds. For the others
    // a win of their own team, a draw or a terminated match counts as qualified.
    if (manager && !manager->isLocalPlayerEliminated && map) {
        if (localPlayerTeamIndex == code || code == BOTH_TEAM_INDEX || code == MATCH_TERMINATED_INDEX)
            map->ShowQualifiedScreen();
        else
            map->ShowEliminatedScreen();
        co_await engine::WaitForSecondsRealtime(4);
    }
    // Looked up again, because the map manager may have gone during the wait above.
    if (MapManager* m = MapManager::Instance().Get()) m->ShowRoundOverScreen(false, true);
}
