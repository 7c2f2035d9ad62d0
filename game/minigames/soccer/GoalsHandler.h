#pragma once

#include <cstdint>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class Text;
}
class SoccerHandler;
class TeamCreator;
class TriggerChecker;

// The score of a soccer map: the host counts a ball in a net for the other team and tells every
// peer; every peer sends its own avatar back to its team's box when it falls into a net.
class GoalsHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(GoalsHandler, NET_RPC(OnGoalRpc, net::Target::ClientsAndHost, net::From::Server))

    static constexpr const char* GOAL_SOUND_STRING = "Goal";

    engine::Ref<TriggerChecker> yellowGoalTrigger;  // a ball in it scores for blue
    engine::Ref<TriggerChecker> blueGoalTrigger;    // a ball in it scores for yellow
    engine::Ref<engine::Text> yellowGoalsUIText, blueGoalsUIText;
    engine::Ref<engine::Text> yellowGoalsScreenText, blueGoalsScreenText;
    engine::Ref<SoccerHandler> soccerHandler;
    engine::Ref<TeamCreator> teamCreator;

    int32_t yellowGoals = 0;
    int32_t blueGoals = 0;
    engine::Event<int32_t> OnGoalOccur;  // every peer, with the scoring team

    // Host: the nets score while the ball is in play (see SoccerHandler::IsBallInPlay).
    void InitializeGoalTriggers();
    void DisableGoalTriggers();
    void ResetGoalTriggers();
    // Every peer: the own avatar falling into a net is put back by its team's box.
    void InitializeFallTriggers();

    void OnGoalRpc(int32_t teamIndex, int32_t goals);

private:
    void Score(int32_t teamIndex);
    void OnPlayerFell();

    engine::SubscriptionId yellowGoalSub_ = 0, blueGoalSub_ = 0;
};
