/*
 * Turns a ball in a net into a point for the other team and carries the new total to every peer.
 * Score runs where the goal triggers were initialized, checks with the SoccerHandler that the ball
 * is in play and sends the total through OnGoalRpc, which stores it, shows it and raises
 * OnGoalOccur. Falls into a net take a separate path that ends in a teleport of the local player.
 */
#include "game/minigames/soccer/GoalsHandler.h"

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/match/SpawnRange.h"
#include "game/minigames/soccer/SoccerHandler.h"
#include "game/minigames/soccer/TriggerChecker.h"
#include "game/minigames/teams/TeamCreator.h"
#include "game/player/PlayerManager.h"

// The subscription ids are kept so that DisableGoalTriggers can remove exactly these handlers; the
// fall handlers on the same nets stay.
void GoalsHandler::InitializeGoalTriggers() {
    if (TriggerChecker* net = yellowGoalTrigger.Get())
        yellowGoalSub_ = net->onTriggerEntered.Add(this, [this] { Score(SoccerHandler::BLUE_TEAM_INDEX); });
    if (TriggerChecker* net = blueGoalTrigger.Get())
        blueGoalSub_ = net->onTriggerEntered.Add(this, [this] { Score(SoccerHandler::YELLOW_TEAM_INDEX); });
}

void GoalsHandler::DisableGoalTriggers() {
    if (TriggerChecker* net = yellowGoalTrigger.Get()) net->onTriggerEntered.Remove(yellowGoalSub_);
    if (TriggerChecker* net = blueGoalTrigger.Get()) net->onTriggerEntered.Remove(blueGoalSub_);
    yellowGoalSub_ = blueGoalSub_ = 0;
}

void GoalsHandler::ResetGoalTriggers() {
    if (TriggerChecker* net = yellowGoalTrigger.Get()) net->ResetTrigger();
    if (TriggerChecker* net = blueGoalTrigger.Get()) net->ResetTrigger();
}

void GoalsHandler::InitializeFallTriggers() {
    for (TriggerChecker* net : {yellowGoalTrigger.Get(), blueGoalTrigger.Get()})
        if (net) net->onPlayerFallInsideGoal.Add(this, [this](engine::Collider&) { OnPlayerFell(); });
}

void GoalsHandler::Score(int32_t teamIndex) {
    // A ball that reaches a net after a goal, a tie or the end counts for nothing.
    SoccerHandler* handler = soccerHandler.Get();
    if (!handler || !handler->IsBallInPlay()) return;
    handler->OnBallScored();
    // The new total is sent, not an increment: at 2 goals the message says 3, and each peer simply
    // stores that number.
    if (teamIndex == SoccerHandler::YELLOW_TEAM_INDEX)
        OnGoalRpc(teamIndex, yellowGoals + 1);
    else
        OnGoalRpc(teamIndex, blueGoals + 1);
}

void GoalsHandler::OnGoalRpc(int32_t teamIndex, int32_t goals) {
    NET_RPC_SEND(OnGoalRpc, teamIndex, goals);
    if (teamIndex == SoccerHandler::BLUE_TEAM_INDEX) {
        blueGoals = goals;
        if (engine::Text* label = blueGoalsUIText.Get()) label->text = std::to_string(goals);
        if (engine::Text* label = blueGoalsScreenText.Get())
            label->text = std::to_string(goals) + " <sprite=0>";
    } else if (teamIndex == SoccerHandler::YELLOW_TEAM_INDEX) {
        yellowGoals = goals;
        if (engine::Text* label = yellowGoalsUIText.Get()) label->text = std::to_string(goals);
        if (engine::Text* label = yellowGoalsScreenText.Get())
            label->text = std::to_string(goals) + " <sprite=0>";
    }
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->ForcePlay(GOAL_SOUND_STRING);
    // Raised only after the totals are stored, because in overtime the SoccerHandler goes straight
    // from this event to WinCheck, which compares them.
    OnGoalOccur.Raise(teamIndex);
}

void GoalsHandler::OnPlayerFell() {
    SoccerHandler* handler = soccerHandler.Get();
    TeamCreator* creator = teamCreator.Get();
    PlayerManager* local = PlayerManager::Local().Get();
    if (!handler || !creator || !local) return;
    const int team = handler->localPlayerTeamIndex;
    // A player without a valid team has no box to return to and stays where it is. The negative
    // case is ruled out before the cast to an unsigned index.
    if (team < 0 || static_cast<size_t>(team) >= creator->teams.size()) return;
    const TeamCreator::Team& own = creator->teams[static_cast<size_t>(team)];
    const SpawnRange* box = own.teamSpawnRange.Get();
    if (!box) return;
    // One random number serves all three axes, so the target lies on the line between the box's
    // two corners. For corners (0, 0, 0) and (4, 0, 8), 0.25 gives (1, 0, 2), which is then raised
    // to a height of 2.
    const float t = app().random().Range(0.0f, 1.0f);
    engine::Vector3 target = box->lower() + (box->upper() - box->lower()) * t;
    target.y += 2;
    local->TeleportPlayer(target, engine::Quaternion::Euler(own.spawnRotation));
    Utils::DebugLog("Fall inside goal! Pos " + std::to_string(target.x) + ", " + std::to_string(target.y) +
                    ", " + std::to_string(target.z));
}
