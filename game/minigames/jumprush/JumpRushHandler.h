#pragma once

#include <vector>

#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "game/minigames/RoundHandler.h"
#include "game/player/TransformRef.h"

namespace engine {
class AudioSource;
}
class KnockoutOnCollision;
struct PlayerData;

// Jump rush: a bar spins about its own up axis, faster as the 90-second round goes on, and knocks
// back whoever touches it. The handler eliminates nobody; the round ends at the time-out or as soon
// as nobody is alive (by death or by leaving). Only the host turns the bar; the scene carries its
// rotation to the clients.
class JumpRushHandler : public RoundHandler {
public:
    TransformRef rotateObjectTransform;
    engine::Ref<KnockoutOnCollision> knockOutScript;
    std::vector<engine::Ref<engine::AudioSource>> rotateObjectAudioSources;
    float startRotationSpeed = 30;   // degrees per second
    float middleRotationSpeed = 60;  // degrees per second
    float maxRotationSpeed = 80;     // degrees per second
    float lastSpeed = 0;             // of the latest spin step, degrees per second

    JumpRushHandler();

    void StartGame() override;
    void EndGame();
    void OnPlayerDied(const PlayerData& data);

protected:
    void SubscribeHost() override;
    void OnStartedEverywhere() override;
    void OnEndedEverywhere() override;

private:
    engine::Coroutine RunGame();
    engine::Coroutine InitiateSpin();
    engine::Coroutine stopSpin();
    void Turn(float speed, float dt);
    void EndIfNobodyAlive();
};
