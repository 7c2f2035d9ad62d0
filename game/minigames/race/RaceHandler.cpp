/*
 * Runs a race round from the lifting of the barrier to the hand-over of the session. The server
 * works out the places, keeps the finisher count current from line, qualification, death and
 * departure events, and lets UpdateCounts decide whether the race is over. Other peers receive the
 * start, the counts and the end by RPC and use them for display. Ending the race kills those still
 * racing, waits until the roster reflects the last kill and then starts a closing countdown on the
 * same timer the race used.
 */
#include "game/minigames/race/RaceHandler.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerData.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/SpectateManager.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceQuota.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

engine::Ref<RaceHandler>& RaceHandler::Instance() {
    return engine::App::Current().Instance<RaceHandler>();
}

void RaceHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
    if (engine::GameObject* panel = playersFinishedUI.Get()) panel->SetActive(false);
    // Only the renderer is switched off here; the object itself stays active until StartRaceRpc
    // deactivates it.
    if (engine::GameObject* line = startingLine.Get())
        if (auto* mesh = line->GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
}

void RaceHandler::Start() {
    MapManager* map = MapManager::Instance().Get();
    if (map)
        map->onMapSetupFinished.Add(this, [this] {
            if (engine::GameObject* line = startingLine.Get())
                if (auto* mesh = line->GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(true);
        });
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (roster)
        roster->onPlayerQualifiedCurrentRound.Add(
            this, [this](const PlayerData& data) { OnPlayerQualifiedRound(data); });
    // The subscriptions above are needed on every peer, for the barrier and the local win screen.
    // Those below change the counts or start the race, which is left to the server.
    if (!IsServer()) return;
    if (map) map->onMatchCanStart.Add(this, [this] { StartRace(); });
    if (roster) {
        roster->onPlayerDied.Add(this, [this](const PlayerData& data) { OnPlayerGone(data.clientId); });
        roster->onPlayerDataRemoved.Add(this,
                                        [this](const PlayerData& data) { OnPlayerGone(data.clientId); });
    }
    if (FinishLineTrigger* line = FinishLineTrigger::Instance().Get())
        exitSubscription_ =
            line->onPlayerExitFinishLine.Add(this, [this](uint64_t id) { OnExitFinishLine(id); });
}

void RaceHandler::StartRace() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    // With 10 players alive and a share of 0.3, 3 are knocked out and 7 may finish.
    numberOfPlayersCanFinish = RaceQuota(alive, eliminationPercentage);
    numberOfPlayersFinished = 0;
    UpdateCountsRpc(0, numberOfPlayersCanFinish);
    StartRaceRpc();
    // StartRaceRpc comes before the timer and the line because it sets isRaceStarted, and
    // EndRace(false) does nothing while that flag is off.
    if (TimerHandler* timer = TimerHandler::Instance().Get()) {
        timerSubscription_ = timer->onTimerOver.Add(this, [this] { EndRace(false); });
        timer->StartTimer(duration, playTimerSoundOnStart, playIntenseTimerSoundOnEnd, false);
    }
    // Entries are heard only from here on, so an avatar that touches the volume before the start
    // is not counted.
    if (FinishLineTrigger* line = FinishLineTrigger::Instance().Get())
        enterSubscription_ =
            line->onPlayerEnteredFinishLine.Add(this, [this](uint64_t id) { OnEnteredFinishLine(id); });
}

void RaceHandler::StartRaceRpc() {
    NET_RPC_SEND(StartRaceRpc);
    isRaceStarted = true;
    if (engine::GameObject* panel = playersFinishedUI.Get()) panel->SetActive(true);
    if (engine::GameObject* line = startingLine.Get())
        line->SetActive(false);
    else
        Utils::DebugLog("Starting Line is NULL!");
}

void RaceHandler::UpdateCountsRpc(int32_t finished, int32_t canFinish) {
    NET_RPC_SEND(UpdateCountsRpc, finished, canFinish);
    // The server already holds the current numbers; only the other peers take them from the
    // message. The label is refreshed on both.
    if (!IsServer()) {
        numberOfPlayersFinished = finished;
        numberOfPlayersCanFinish = canFinish;
    }
    if (engine::Text* label = playersFinishedText.Get())
        label->text = std::to_string(finished) + " / " + std::to_string(canFinish);
}

// `racing` is the number of living players who have not finished. If fewer are racing than places
// are open, the places shrink to what can still be filled: with 7 places, 4 finished and 2 racing,
// 3 are open, so the limit becomes 2 + 4 = 6.
void RaceHandler::UpdateCounts(int racing) {
    int open = numberOfPlayersCanFinish - numberOfPlayersFinished;
    if (racing < open) {
        numberOfPlayersCanFinish = racing + numberOfPlayersFinished;
        open = racing;
    }
    // Nobody left racing forces the end, even before the start. Filled places do not: before
    // StartRace the limit is 0, so a departure finds no open place and calls EndRace(false), which
    // isRaceStarted turns away.
    if (racing == 0 || open <= 0) EndRace(racing == 0);
    UpdateCountsRpc(numberOfPlayersFinished, numberOfPlayersCanFinish);
}

void RaceHandler::RefreshCounts() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    UpdateCounts(roster ? roster->GetNonQualifiedAlivePlayerCount() : 0);
}

// For the mode in which finishers stand in the lane. They are not marked as qualified when they
// enter, so the roster still lists them among the non-qualified and they are subtracted here: 10
// alive with 4 in the lane leaves 6 racing.
void RaceHandler::UpdateCountsOfNonTrigger() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    UpdateCounts((roster ? roster->GetNonQualifiedAlivePlayerCount() : 0) - numberOfPlayersFinished);
}

void RaceHandler::Recount() {
    if (dontDestroyPlayerOnQualified)
        UpdateCountsOfNonTrigger();
    else
        RefreshCounts();
}

void RaceHandler::OnPlayerGone(uint64_t clientId) {
    if (isRaceEnded) return;
    // Without this a lane player who died or left would count as finished and as gone, twice.
    if (std::erase(playerInsideTriggerList, clientId) > 0)
        numberOfPlayersFinished = static_cast<int32_t>(playerInsideTriggerList.size());
    Recount();
}

void RaceHandler::OnEnteredFinishLine(uint64_t clientId) {
    if (dontDestroyPlayerOnQualified) {
        // An id goes in once however often the trigger reports the player, so the size of the list
        // is the number of players in the lane.
        if (std::find(playerInsideTriggerList.begin(), playerInsideTriggerList.end(), clientId) ==
            playerInsideTriggerList.end())
            playerInsideTriggerList.push_back(clientId);
        numberOfPlayersFinished = static_cast<int32_t>(playerInsideTriggerList.size());
        UpdateCountsOfNonTrigger();
        return;
    }
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster || !roster->isPlayerDataExists(clientId)) return;
    PlayerData data = roster->GetPlayerData(clientId);
    // A repeated touch, or one by an eliminated player, changes nothing. The touch itself only
    // marks the player's data; removing the avatar and counting the finisher happen in
    // OnPlayerQualifiedRound.
    if (data.isQualifiedCurrentRound || data.isEliminated) return;
    data.isQualifiedCurrentRound = true;
    roster->UpdatePlayerData(data);
}

void RaceHandler::OnExitFinishLine(uint64_t clientId) {
    std::erase(playerInsideTriggerList, clientId);
    numberOfPlayersFinished = static_cast<int32_t>(playerInsideTriggerList.size());
    if (!isRaceEnded) UpdateCountsOfNonTrigger();
}

// Runs on every peer. The server removes the avatar and recounts, while the peer whose own player
// qualified shows the win screen and starts spectating four seconds later.
void RaceHandler::OnPlayerQualifiedRound(const PlayerData& data) {
    Utils::DebugLog(data.playerName.ToString() + " qualified the race");
    if (IsServer()) {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        if (roster)
            if (net::NetworkObject* avatar = roster->GetPlayerObject(data.clientId);
                avatar && avatar->IsSpawned())
                avatar->Despawn(true);
        // Read afresh from the roster instead of being incremented, so hearing of the same player
        // twice cannot count it twice.
        numberOfPlayersFinished = roster ? roster->GetQualifiedCurrentRoundPlayerCount() : 0;
        if (!isRaceEnded) RefreshCounts();
    }
    if (net::NetworkManager* manager = GetNetworkManager();
        manager && manager->LocalClientId() == data.clientId)
        OnLocalPlayerWin();
}

void RaceHandler::OnLocalPlayerWin() {
    if (MapManager* map = MapManager::Instance().Get()) map->ShowQualifiedScreen();
    Invoke(
        [] {
            if (SpectateManager* spectate = SpectateManager::Instance().Get())
                spectate->SpectateRandomPlayer();
        },
        4);
}

void RaceHandler::EndRace(bool forced) {
    // The race ends once at most. The flag is set before the event is raised and before the kills,
    // so a nested call returns here and OnPlayerGone ignores the deaths that follow.
    if (isRaceEnded || (!forced && !isRaceStarted)) return;
    isRaceEnded = true;
    isRaceStarted = false;
    onRaceEnded.Raise();
    if (FinishLineTrigger* line = FinishLineTrigger::Instance().Get()) {
        line->onPlayerEnteredFinishLine.Remove(enterSubscription_);
        line->onPlayerExitFinishLine.Remove(exitSubscription_);
    }
    // The timer is used again for the closing countdown in loadNext, which adds its own handler,
    // so the race's handler is taken off first.
    TimerHandler* timer = TimerHandler::Instance().Get();
    if (timer) {
        timer->onTimerOver.Remove(timerSubscription_);
        timer->InterruptTimer();
    }
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    std::vector<uint64_t> racing =
        roster ? roster->GetNonQualifiedAlivePlayerIdList() : std::vector<uint64_t>{};
    // Players in the lane are still non-qualified in the roster, so they have to be dropped from
    // the list or they would be killed with the rest. In the touch mode no entry fills the lane
    // list and this removes nobody.
    std::erase_if(racing, [this](uint64_t id) {
        const bool inLane = std::find(playerInsideTriggerList.begin(), playerInsideTriggerList.end(), id) !=
                            playerInsideTriggerList.end();
        if (inLane)
            app().log().Info("Removing player from non qualified ids as it was standing inside finish lane");
        return inLane;
    });
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    for (uint64_t id : racing) {
        lastKilledPlayerId = id;
        if (manager) manager->KillPlayer(id);
    }
    StartCoroutine(WaitForKillsThenHandOver());
}

engine::Coroutine RaceHandler::WaitForKillsThenHandOver() {
    // The wait is over when the last player killed is marked eliminated or is gone from the
    // roster. An id of 0 stands for no kill, and a missing roster also ends the wait, so the
    // hand-over is not held up.
    co_await engine::WaitUntil([this] {
        PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
        return !roster || lastKilledPlayerId == 0 || !roster->isPlayerDataExists(lastKilledPlayerId) ||
               roster->GetPlayerData(lastKilledPlayerId).isEliminated;
    });
    co_await loadNext();
}

// The end screens go out after one second, and a second later a countdown of 10 starts whose end
// calls OnGameEnd.
engine::Coroutine RaceHandler::loadNext() {
    co_await engine::WaitForSecondsRealtime(1);
    EndRaceRpc();
    co_await engine::WaitForSecondsRealtime(1);
    if (TimerHandler* timer = TimerHandler::Instance().Get()) {
        timer->onTimerOver.Add(this, [this] { OnGameEnd(); });
        timer->StartTimer(10, false, false, false);
    }
}

void RaceHandler::OnGameEnd() {
    if (NetworkGameManager* manager = NetworkGameManager::Instance().Get()) manager->OnGameEnd();
}

void RaceHandler::EndRaceRpc() {
    NET_RPC_SEND(EndRaceRpc);
    // EndRace runs on the server alone, so this is where the other peers learn that the race is
    // over.
    isRaceEnded = true;
    MapManager* map = MapManager::Instance().Get();
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    if (!map) return;
    // A surviving player sees the qualified screen. An eliminated one sees the eliminated screen
    // unless spectating is already enabled, and the round-over screen follows in either case.
    if (manager && !manager->isLocalPlayerEliminated)
        map->ShowQualifiedScreen();
    else if (SpectateManager* spectate = SpectateManager::Instance().Get();
             spectate && !spectate->enableSpectate)
        map->ShowEliminatedScreen();
    map->ShowRoundOverScreen(true, true);
}
