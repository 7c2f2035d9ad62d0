#pragma once

#include <cstdint>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
struct PlayerData;

// A race to the finish line. The host sets how many may finish (all but the knocked-out share),
// counts the finishers, ends the race when the places are taken, nobody is left racing or time is
// up, knocks out everyone still racing and hands the session on. With `dontDestroyPlayerOnQualified`
// off a player finishes by touching the line (qualified, avatar removed); with it on, by standing in
// the finish lane when the race ends.
class RaceHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(RaceHandler, NET_RPC(StartRaceRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(UpdateCountsRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(EndRaceRpc, net::Target::ClientsAndHost, net::From::Server))

    static engine::Ref<RaceHandler>& Instance();

    engine::Ref<engine::GameObject> startingLine;  // an invisible barrier until the intro ends
    engine::Ref<engine::GameObject> playersFinishedUI;
    engine::Ref<engine::Text> playersFinishedText;
    float eliminationPercentage = 0.3f;
    int32_t duration = 120;
    bool playTimerSoundOnStart = false;
    bool playIntenseTimerSoundOnEnd = false;
    bool dontDestroyPlayerOnQualified = false;

    std::vector<uint64_t> playerInsideTriggerList;
    int32_t numberOfPlayersCanFinish = 0;
    int32_t numberOfPlayersFinished = 0;
    bool isRaceStarted = false;
    bool isRaceEnded = false;
    uint64_t lastKilledPlayerId = 0;
    engine::Event<> onRaceEnded;  // host, once

    void StartRace();
    void UpdateCounts(int racing);
    void RefreshCounts();
    void UpdateCountsOfNonTrigger();
    void EndRace(bool forced);

    void StartRaceRpc();
    void UpdateCountsRpc(int32_t finished, int32_t canFinish);
    void EndRaceRpc();

    void Awake() override;
    void Start() override;

private:
    void Recount();
    void OnPlayerQualifiedRound(const PlayerData& data);
    void OnEnteredFinishLine(uint64_t clientId);
    void OnExitFinishLine(uint64_t clientId);
    // A player who dies or leaves no longer stands in the lane.
    void OnPlayerGone(uint64_t clientId);
    void OnLocalPlayerWin();
    engine::Coroutine WaitForKillsThenHandOver();
    engine::Coroutine loadNext();
    void OnGameEnd();

    engine::SubscriptionId timerSubscription_ = 0;
    engine::SubscriptionId enterSubscription_ = 0;
    engine::SubscriptionId exitSubscription_ = 0;
};
