#pragma once

#include <string>

#include "engine/Coroutine.h"
#include "game/minigames/RoundHandler.h"

struct PlayerData;

// Sword fight: every alive player gets a sword and they fight for 120 seconds. The handler
// eliminates nobody itself (sword damage and the map's hazards do); the round ends when one player is
// left or the time is out, and everybody still alive then qualifies.
class SwordFight : public RoundHandler {
public:
    static constexpr const char* SWORD_FIGHT_TIP = "Defeat other player with <color=yellow>Sword</color>!";
    static constexpr float kTipSeconds = 5;

    std::string swordPrefab;

    SwordFight();

    void StartGame() override;
    void SpawnSwordsToAllPlayers();
    void SpawnSword(uint64_t clientId);
    void RemoveSword(uint64_t clientId);
    void EndGame();

    void OnPlayerDied(const PlayerData& data);
    void OnPlayerLeftHoldingItem(Item* item);
    void OnPlayerLeft(const PlayerData& data);
    void OnDataRemoved();

protected:
    void SubscribeHost() override;
    void OnStartedEverywhere() override;
    void OnEndedEverywhere() override;

private:
    engine::Coroutine RunGame();
};
