/*
 * Runs the bomb rounds on the host as one coroutine, while roster events interrupt it through
 * onDataRemoved. That method clears up a departed holder's bomb, ends the match when too few
 * players remain, or replaces the last bomb. The two sides share isPlayersBombed, which tells
 * whether a bomb round is in progress, and shortTimeOverride, which cancels the next break.
 */
#include "game/minigames/bombtag/BombTag.h"

#include "engine/App.h"
#include "engine/Random.h"
#include "game/app/Utils.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/TimerHandler.h"
#include "game/minigames/DistinctDraw.h"
#include "game/minigames/HeldItems.h"
#include "game/minigames/bombtag/BombTagNumbers.h"
#include "game/minigames/items/Bomb.h"

BombTag::BombTag() {
    ShowHintFor(Item::ItemType::BOMB, InfoSideBar::SIDEBAR_TYPE::WARNING, PLAYER_HOLDING_BOMB_WARNING, 0);
}

void BombTag::SubscribeHost() {
    SubscribeTagRoster([this](Item* item) { OnPlayerLeftHoldingItem(item); },
                       [this](const PlayerData& data) { OnPlayerDie(data); },
                       [this](const PlayerData& data) { OnPlayerLeft(data); });
}

void BombTag::StartGame() {
    if (!IsServer()) return;
    Calculate();
    BeginRound(RunGame());
}

void BombTag::OnTimerOver() {
    RoundHandler::OnTimerOver();
    isPlayersBombed = false;
}

void BombTag::Calculate() {
    PlayerDataHandler* roster = Roster();
    const int alive = roster ? roster->GetAlivePlayerCount() : 0;
    const BombTagNumbers numbers = BombTagNumbers::Calculate(alive, eliminationPercentage, defaultBombRounds);
    playerToBombInEachRound = numbers.playerToBombInEachRound;
    finalBombRounds = numbers.finalBombRounds;
    playersToEliminateInWholeMatch = numbers.playersToEliminateInWholeMatch;
    Utils::DebugLog("Total alive players " + std::to_string(alive) + ". Players to eliminate " +
                    std::to_string(numbers.eliminations) + ". Player to bomb in each round " +
                    std::to_string(playerToBombInEachRound) + ". Final Rounds " +
                    std::to_string(finalBombRounds));
}

engine::Coroutine BombTag::RunGame() {
    for (int32_t round = 0; round < finalBombRounds; ++round) {
        PlayerDataHandler* roster = Roster();
        // Someone must be left without a bomb to pass it to: 2 bombs with 3 alive go ahead, 2
        // bombs with 2 alive end the match.
        if (!roster || playerToBombInEachRound >= roster->GetAlivePlayerCount()) {
            Utils::DebugLog("Low players. Ending match early");
            EndMatch();
            co_return;
        }
        SpawnBombsToPlayers();
        StartTimer(timeForEachBombRound, true, true, false);
        co_await WaitForTimerOver();
        isPlayersBombed = false;
        // The break is skipped when the bombs were gone early and the rest of the countdown
        // already passed without one.
        if (!shortTimeOverride) co_await engine::WaitForSecondsRealtime(breakTimeBetweenEachRounds);
        // Cleared every time, so one early finish cancels one break only.
        shortTimeOverride = false;
    }
    EndMatch();
}

void BombTag::SpawnBombsToPlayers() {
    isPlayersBombed = true;
    PlayerDataHandler* roster = Roster();
    if (!roster) return;
    // The draw never repeats a position in the list, so each bomb goes to a different entry.
    for (uint64_t id : DrawDistinct(roster->GetAlivePlayerIdsList(), playerToBombInEachRound, app().random()))
        SpawnBomb(id, timeForEachBombRound);
}

void BombTag::SpawnBomb(uint64_t clientId, int32_t blastTime) {
    Item* item = HeldItems::CreateItem(bombPrefab);
    if (!item) return;
    // The fuse is set between creation and GiveItem, so the bomb has its time before it is spawned
    // on the network.
    if (Bomb* bomb = item->GetComponent<Bomb>()) bomb->bombTimer = blastTime;
    (void)HeldItems::GiveItem(*item, clientId);
}

void BombTag::RemoveBomb(uint64_t clientId) {
    if (PlayerDataHandler* roster = Roster()) HeldItems::DespawnHeldItem(*roster, clientId);
}

int BombTag::GetPlayerHoldingBombCount() const {
    PlayerDataHandler* roster = Roster();
    return roster ? HeldItems::CountAliveHolding(*roster, Item::ItemType::BOMB) : 0;
}

void BombTag::EndMatch() {
    // Both RunGame and onDataRemoved can get here; whichever comes first closes the round and the
    // other call does nothing.
    if (!BeginEnd()) return;
    FinishEnd();
}

void BombTag::OnPlayerDie(const PlayerData& data) {
    Utils::DebugLog("Player died with bomb.");
    PlayerDataHandler* roster = Roster();
    onDataRemoved(roster ? roster->GetPlayerHoldingItem(data.clientId) : nullptr);
}

void BombTag::OnPlayerLeft(const PlayerData& data) {
    Utils::DebugLog(data.playerName.ToString() + " left!");
    // Passes no item, since a departing player's item arrives through OnPlayerLeftHoldingItem;
    // this call just checks the remaining players again.
    onDataRemoved(nullptr);
}

void BombTag::OnPlayerLeftHoldingItem(Item* item) {
    Utils::DebugLog("Player left with bomb.");
    onDataRemoved(item);
}

void BombTag::onDataRemoved(Item* item) {
    // A bomb marked as a natural blast is left alone; any other is destroyed here, even when the
    // round is not running.
    if (item)
        if (Bomb* bomb = item->GetComponent<Bomb>(); bomb && !bomb->isNaturalBlast) bomb->DestroyBomb();
    if (isMatchEnded || !isGameStarted) return;
    PlayerDataHandler* roster = Roster();
    if (!roster) return;
    if (roster->GetAlivePlayerCount() < 2) {
        // The last player alive may still hold a bomb, which is removed before the match ends.
        if (GetPlayerHoldingBombCount() > 0)
            for (uint64_t id : roster->GetAlivePlayerIdsList()) RemoveBomb(id);
        EndMatch();
        return;
    }
    // Between bomb rounds, or while another alive player still holds a bomb, no replacement is
    // needed.
    if (!isPlayersBombed || GetPlayerHoldingBombCount() > 0) return;
    TimerHandler* timer = TimerHandler::Instance().Get();
    // Without a timer the remaining time counts as 0, which leads to the short path below.
    const int32_t remaining = timer ? timer->remainingTime : 0;
    // With 9 seconds left a replacement is spawned with a 9-second fuse, so it matches the running
    // countdown; with exactly 8 there is none.
    if (remaining > kReplacementMinSeconds) {
        Utils::DebugLog("Spawning bomb to someone else with remaining time");
        const std::vector<uint64_t> alive = roster->GetAlivePlayerIdsList();
        // At least two players are alive here, so the list is not empty when an index is drawn.
        SpawnBomb(alive[static_cast<size_t>(app().random().Range(0, static_cast<int>(alive.size())))],
                  remaining);
        return;
    }
    // The countdown still runs to its end; RunGame then starts the next bomb round without the
    // break.
    shortTimeOverride = true;
}
