/*
 * Runs a timed sword round on the host: arms the alive players, waits for the timer and closes the
 * round. Deaths, leavers and removed player data arrive as roster events and lead to
 * OnDataRemoved, which ends the round early when one player is left. Both routes meet in EndGame.
 */
#include "game/minigames/swordfight/SwordFight.h"

#include "game/app/Utils.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/HeldItems.h"

SwordFight::SwordFight() {
    gameDuration = 120;
    ShowHintFor(Item::ItemType::SWORD, InfoSideBar::SIDEBAR_TYPE::TIP, SWORD_FIGHT_TIP, kTipSeconds);
}

void SwordFight::SubscribeHost() {
    PlayerDataHandler* roster = Roster();
    // Without a roster nothing is subscribed, not even the start of the game.
    if (!roster) return;
    SubscribeStartGame();
    Track(*roster, &PlayerDataHandler::onPlayerDied,
          std::function<void(const PlayerData&)>([this](const PlayerData& data) { OnPlayerDied(data); }));
    Track(*roster, &PlayerDataHandler::OnPlayerLeftHoldingItem,
          std::function<void(Item*)>([this](Item* item) { OnPlayerLeftHoldingItem(item); }));
    Track(*roster, &PlayerDataHandler::onPlayerDataRemoved,
          std::function<void(const PlayerData&)>([this](const PlayerData& data) { OnPlayerLeft(data); }));
}

void SwordFight::StartGame() {
    if (!IsServer()) return;
    BeginRound(RunGame());
}

void SwordFight::OnStartedEverywhere() {
    Utils::DebugLog("Game started for all");
}

void SwordFight::OnEndedEverywhere() {
    Utils::DebugLog("Ended game for all");
}

engine::Coroutine SwordFight::RunGame() {
    PlayerDataHandler* roster = Roster();
    // With one alive player or none there is no fight: no swords are spawned, no timer runs, and
    // the round goes straight to its end.
    if (roster && roster->GetAlivePlayerCount() > 1) {
        SpawnSwordsToAllPlayers();
        StartTimer(gameDuration);
        co_await WaitForTimerOver();
    }
    EndGame();
}

void SwordFight::SpawnSwordsToAllPlayers() {
    if (PlayerDataHandler* roster = Roster())
        for (uint64_t id : roster->GetAlivePlayerIdsList()) SpawnSword(id);
}

void SwordFight::SpawnSword(uint64_t clientId) {
    (void)HeldItems::SpawnItem(swordPrefab, clientId);
}

void SwordFight::RemoveSword(uint64_t clientId) {
    if (PlayerDataHandler* roster = Roster()) HeldItems::DespawnHeldItem(*roster, clientId);
}

void SwordFight::EndGame() {
    // The timer and a roster event can both lead here; when BeginEnd refuses, swords and round
    // state are left alone.
    if (!BeginEnd()) return;
    if (PlayerDataHandler* roster = Roster())
        for (uint64_t id : roster->GetAlivePlayerIdsList()) RemoveSword(id);
    FinishEnd();
}

void SwordFight::OnPlayerDied(const PlayerData& data) {
    PlayerDataHandler* roster = Roster();
    // The sword is removed here because EndGame visits only the alive players and would miss this
    // one.
    if (Item* item = roster ? roster->GetPlayerHoldingItem(data.clientId) : nullptr) {
        Utils::DebugLog("Player died with sword");
        HeldItems::DespawnItem(item);
    }
    OnDataRemoved();
}

void SwordFight::OnPlayerLeftHoldingItem(Item* item) {
    if (item) {
        Utils::DebugLog("Player left with sword");
        HeldItems::DespawnItem(item);
    }
    OnDataRemoved();
}

void SwordFight::OnPlayerLeft(const PlayerData&) {
    OnDataRemoved();
}

void SwordFight::OnDataRemoved() {
    PlayerDataHandler* roster = Roster();
    // The two flags keep a death or departure before the start, or after the end, from closing the
    // round.
    if (isGameStarted && !isMatchEnded && roster && roster->GetAlivePlayerCount() == 1) EndGame();
}
