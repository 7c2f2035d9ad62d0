#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Coroutine.h"
#include "game/minigames/RoundHandler.h"

struct PlayerData;

// Stick tag: some alive players are handed a tag stick at the start; a hit passes a stick to a
// player who holds nothing; whoever still holds one when the 90 seconds are out is eliminated.
class StickTagHandler : public RoundHandler {
public:
    static constexpr const char* PLAYER_HOLDING_STICK_WARNING =
        "You got <color=yellow>tagged</color>! Pass it before time ends!";
    // Below this many seconds left, lost sticks are not replaced.
    static constexpr int32_t kReplacementMinSeconds = 9;

    std::string tag_stick_prefab;
    float eliminationPercentage = 0.3f;
    int32_t playersToEliminate = 0;
    uint64_t lastKilledPlayerId = 0;

    StickTagHandler();

    bool isTimerOver() const { return timerOver; }

    void StartGame() override;
    void OnTimerOver() override;
    void SpawnSticksToPlayers();
    void SpawnStick(uint64_t clientId);
    void RemoveStick(uint64_t clientId);
    void RemoveStickAndEndGame();
    int GetPlayerHoldingStickCount() const;
    void EndGame();

    void OnPlayerDie(const PlayerData& data);
    void OnPlayerLeft(const PlayerData& data);
    void OnPlayerLeftHoldingItem(Item* item);
    void OnLastPlayerDie(const PlayerData& data);
    void onDataRemoved(Item* item);

protected:
    void SubscribeHost() override;
    void BeforeGameEnd() override;

private:
    engine::Coroutine gameEndHandler();

    std::optional<engine::SubscriptionId> lastDeathSubscription_;
};
