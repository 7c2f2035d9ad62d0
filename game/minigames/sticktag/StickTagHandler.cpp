/*
 * Runs a stick round from the host: StartGame hands sticks to drawn alive players, starts the
 * clock and leaves gameEndHandler waiting for it. Meanwhile deaths and departures go through
 * onDataRemoved, which replaces the last lost stick, lets play go on or ends the round early. When
 * time is up, the coroutine kills the remaining holders, and the end follows the recorded death of
 * the last one. Early and timed endings meet in EndGame, which goes no further unless BeginEnd
 * agrees.
 */
#include "game/minigames/sticktag/StickTagHandler.h"

#include "engine/App.h"
#include "engine/Random.h"
#include "game/app/Utils.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/DistinctDraw.h"
#include "game/minigames/HeldItems.h"
#include "game/minigames/sticktag/StickCount.h"

StickTagHandler::StickTagHandler() {
    gameDuration = 90;
    ShowHintFor(Item::ItemType::TAG_STICK, InfoSideBar::SIDEBAR_TYPE::WARNING, PLAYER_HOLDING_STICK_WARNING,
                0);
}

void StickTagHandler::SubscribeHost() {
    SubscribeTagRoster([this](Item* item) { OnPlayerLeftHoldingItem(item); },
                       [this](const PlayerData& data) { OnPlayerDie(data); },
                       [this](const PlayerData& data) { OnPlayerLeft(data); });
}

void StickTagHandler::StartGame() {
    if (!IsServer()) return;
    PlayerDataHandler* roster = Roster();
    // Without a roster this is StickCount(0), which is 1, yet SpawnSticksToPlayers then hands out
    // nothing.
    playersToEliminate = StickCount(roster ? roster->GetAlivePlayerCount() : 0, eliminationPercentage);
    SpawnSticksToPlayers();
    // The start call is what marks the round started, on the host as everywhere.
    StartGameRpc();
    StartTimer(gameDuration);
    SubscribeTimerOver();
    StartCoroutine(gameEndHandler());
}

void StickTagHandler::OnTimerOver() {
    Utils::DebugLog("Timer Over");
    RoundHandler::OnTimerOver();
}

void StickTagHandler::SpawnSticksToPlayers() {
    PlayerDataHandler* roster = Roster();
    if (!roster) return;
    for (uint64_t id : DrawDistinct(roster->GetAlivePlayerIdsList(), playersToEliminate, app().random()))
        SpawnStick(id);
}

void StickTagHandler::SpawnStick(uint64_t clientId) {
    (void)HeldItems::SpawnItem(tag_stick_prefab, clientId);
}

void StickTagHandler::RemoveStick(uint64_t clientId) {
    if (PlayerDataHandler* roster = Roster()) HeldItems::DespawnHeldItem(*roster, clientId);
}

int StickTagHandler::GetPlayerHoldingStickCount() const {
    PlayerDataHandler* roster = Roster();
    return roster ? HeldItems::CountAliveHolding(*roster, Item::ItemType::TAG_STICK) : 0;
}

engine::Coroutine StickTagHandler::gameEndHandler() {
    co_await WaitForTimerOver();
    PlayerDataHandler* roster = Roster();
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    bool anyEliminated = false;
    if (roster && manager) {
        for (uint64_t id : roster->GetAlivePlayerIdsList()) {
            Item* item = roster->GetPlayerHoldingItem(id);
            if (!item || item->itemType != Item::ItemType::TAG_STICK) continue;
            // Overwritten for each holder, so after the loop it names the last one killed.
            lastKilledPlayerId = id;
            anyEliminated = true;
            manager->KillPlayer(id);
        }
    }
    // With no holder, or with the last one already eliminated or gone from the roster, there is no
    // death left to wait for, so the round ends at once.
    if (!anyEliminated || !roster || !roster->isPlayerDataExists(lastKilledPlayerId) ||
        roster->GetPlayerData(lastKilledPlayerId).isEliminated) {
        EndGame();
        co_return;
    }
    // The end waits for the last holder's recorded death.
    lastDeathSubscription_ = Track(
        *roster, &PlayerDataHandler::onPlayerDied,
        std::function<void(const PlayerData&)>([this](const PlayerData& data) { OnLastPlayerDie(data); }));
}

void StickTagHandler::OnLastPlayerDie(const PlayerData& data) {
    // Deaths of the other holders are passed over: if 3, 5 and 8 were killed in that order, only
    // the death of 8 ends the round.
    if (data.clientId != lastKilledPlayerId) return;
    EndGame();
    if (lastDeathSubscription_) Untrack(*lastDeathSubscription_);
    lastDeathSubscription_.reset();
}

void StickTagHandler::OnPlayerDie(const PlayerData& data) {
    Utils::DebugLog("Player died with stick.");
    PlayerDataHandler* roster = Roster();
    onDataRemoved(roster ? roster->GetPlayerHoldingItem(data.clientId) : nullptr);
}

void StickTagHandler::OnPlayerLeft(const PlayerData&) {
    // No item is passed here, because a stick held by a leaver comes in through
    // OnPlayerLeftHoldingItem; this call only checks the round again.
    Utils::DebugLog("Someone left.");
    onDataRemoved(nullptr);
}

void StickTagHandler::OnPlayerLeftHoldingItem(Item* item) {
    Utils::DebugLog("Player left with stick.");
    onDataRemoved(item);
}

void StickTagHandler::onDataRemoved(Item* item) {
    // Comes before the round checks, so the item goes even when no round is running, and before
    // the holders are counted.
    HeldItems::DespawnItem(item);
    if (isMatchEnded || !isGameStarted) return;
    PlayerDataHandler* roster = Roster();
    if (!roster) return;
    const int alive = roster->GetAlivePlayerCount();
    if (alive > 1) {
        const int holders = GetPlayerHoldingStickCount();
        if (holders == 0) {
            TimerHandler* timer = TimerHandler::Instance().Get();
            // A missing timer counts as 0 seconds. At 9 seconds a stick is still replaced; at 8
            // the round plays on without one, and the coroutine then finds nobody to eliminate.
            if ((timer ? timer->remainingTime : 0) < kReplacementMinSeconds) return;
            Utils::DebugLog("Spawning stick to someone else with remaining time");
            const std::vector<uint64_t> ids = roster->GetAlivePlayerIdsList();
            SpawnStick(ids[static_cast<size_t>(app().random().Range(0, static_cast<int>(ids.size())))]);
            return;
        }
        // A stick passes only to someone with empty hands, so play goes on while such a player
        // exists: 2 holders among 5 alive continue, 2 among 2 end the round.
        if (holders != alive) return;
    }
    RemoveStickAndEndGame();
}

void StickTagHandler::RemoveStickAndEndGame() {
    PlayerDataHandler* roster = Roster();
    // Sticks are taken away before the end begins, and nobody is killed on this path.
    if (roster && GetPlayerHoldingStickCount() > 0)
        for (uint64_t id : roster->GetAlivePlayerIdsList()) RemoveStick(id);
    EndGame();
}

void StickTagHandler::EndGame() {
    if (!BeginEnd()) return;
    FinishEnd();
}

void StickTagHandler::BeforeGameEnd() {
    // Undoes the SubscribeTimerOver made in StartGame.
    UnsubscribeTimerOver();
}
