#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "game/player/TransformRef.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class GameObject;
class Image;
class Rigidbody;
class Text;
class Transform;
}  // namespace engine
class GoalsHandler;
class NetworkGameManager;
class PlayerDataHandler;
class TeamCreator;
class View;
struct PlayerData;

// Two-team soccer. The host deals and spawns the teams, hands out the sticks, puts the ball at the
// kick-off point, pauses after each goal, plays a golden-goal overtime after a tie and, once the
// game is decided, eliminates the losing team and runs a closing count before the session moves
// on. Every peer shows the overtime alert and the result screens.
class SoccerHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(SoccerHandler, NET_RPC(OnGameEndedRpc, net::Target::ClientsAndHost, net::From::Server))

    static constexpr int NO_TEAM_INDEX = -1;
    static constexpr int YELLOW_TEAM_INDEX = 0;
    static constexpr int BLUE_TEAM_INDEX = 1;
    static constexpr int BOTH_TEAM_INDEX = 2;
    static constexpr int MATCH_TERMINATED_INDEX = 3;
    static constexpr const char* OVERTIME_SOUND_KEY = "overtime_sound";
    static constexpr const char* SOCCER_END_SOUND_KEY = "soccer_end";

    // ---- settings ----
    std::string soccerBallPrefab;
    TransformRef soccerBallSpawnPoint;
    std::string yellowTeamSoccerStick, blueTeamSoccerStick;
    int32_t duration = 180;
    int32_t overtimeDuration = 60;
    int32_t overtimeAlertCooldown = 5;
    int32_t goalCooldownDuration = 5;
    engine::Ref<TeamCreator> teamCreator;
    engine::Ref<GoalsHandler> goalsHandler;
    engine::Ref<View> goalIndicatorPanel, overtimePanel, teamWinPanel;
    engine::Ref<engine::Text> teamWinText;
    engine::Ref<engine::Image> teamWinImage, teamWinUIOutline;

    // ---- state ----
    int localPlayerTeamIndex = NO_TEAM_INDEX;
    bool isGameInOvertime = false;
    int32_t remainingTime = 0;
    engine::Ref<engine::GameObject> soccerBallObject;
    engine::Ref<engine::Rigidbody> soccerBallRB;
    bool previousCrosshairEnabledStatus = false;
    engine::Ref<NetworkGameManager> networkGameManager;
    engine::Ref<PlayerDataHandler> playerDataHandler;
    bool isMatchEnded = false;  // host: the game was decided or terminated

    // Host: a ball is on the pitch and may score (not after a goal, a tie or the end).
    bool IsBallInPlay() const { return isBallInPlay_; }
    // Host: the nets call this as a goal counts, so that no second goal counts before the next ball.
    void OnBallScored() { isBallInPlay_ = false; }

    void OnGameEndedRpc(int32_t code);

    void Start() override;

private:
    void LookUpOwnTeam();
    void OnTeamsAssigned();
    void OnMapSetupFinished();
    void StartGame();
    void OnGoalOccur(int32_t teamIndex);
    void OnGoalCooldownTimerOver();
    void OnMainGameTimerOver();
    void OnOvertimeCooldownOvers();
    void OnOvertimeTimerOvers();
    void WinCheck();
    void EndGame();
    void OnEndGameTimerOver();
    void OnPlayerLeft(const PlayerData& data);

    void SpawnBall();
    void DespawnBall(engine::Ref<engine::GameObject> ball);
    void SpawnSticks();
    void KillTeam(int teamIndex);
    // Makes `handler` the countdown's only over handler and begins a new phase.
    void SetTimerOver(std::function<void()> handler);
    // Starts the countdown a second from now, unless the phase has changed by then.
    void StartTimer(int length, bool intenseEnding, bool ticks);
    engine::Coroutine DelayedTimer(int phase, int length, bool intenseEnding, bool ticks);
    engine::Coroutine EndScreens(int32_t code);

    bool isBallInPlay_ = false;
    int phase_ = 0;
    int32_t mainTimeLeft_ = 0;  // the main time asked for, while its delayed start is pending
};
