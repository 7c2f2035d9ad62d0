#pragma once

#include <cstdint>
#include <string>

#include "engine/Coroutine.h"
#include "game/minigames/RoundHandler.h"

struct PlayerData;

// Bomb tag: the alive players are split into bomb rounds; at the start of each some of them are
// handed a bomb that blows up when the bomb round's countdown is out and eliminates whoever holds
// it. A hit passes the bomb to a player who holds nothing.
class BombTag : public RoundHandler {
public:
    static constexpr const char* PLAYER_HOLDING_BOMB_WARNING =
        "You got <color=yellow>tagged</color> by <color=red>Bomb</color>! Pass it before it "
        "<color=yellow>blast</color>!";
    // Below this many seconds left, a bomb round whose bombs are all gone gets no replacement.
    static constexpr int32_t kReplacementMinSeconds = 8;

    std::string bombPrefab;
    float eliminationPercentage = 0.3f;
    int32_t defaultBombRounds = 3;
    int32_t timeForEachBombRound = 40;
    float breakTimeBetweenEachRounds = 5;  // real-time seconds
    int32_t playerToBombInEachRound = 0;
    int32_t playersToEliminateInWholeMatch = 0;
    int32_t finalBombRounds = 0;
    bool shortTimeOverride = false;
    bool isPlayersBombed = false;

    BombTag();

    void StartGame() override;
    // The bomb round is over the moment its countdown is: bombs that blow up with it (later in the
    // same frame) count as blown up between bomb rounds, and the break takes place.
    void OnTimerOver() override;
    void Calculate();
    void SpawnBombsToPlayers();
    void SpawnBomb(uint64_t clientId, int32_t blastTime);
    void RemoveBomb(uint64_t clientId);
    int GetPlayerHoldingBombCount() const;
    void EndMatch();

    void OnPlayerDie(const PlayerData& data);
    void OnPlayerLeft(const PlayerData& data);
    void OnPlayerLeftHoldingItem(Item* item);
    void onDataRemoved(Item* item);

protected:
    void SubscribeHost() override;

private:
    engine::Coroutine RunGame();
};
