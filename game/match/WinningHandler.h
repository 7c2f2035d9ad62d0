#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"

namespace engine {
class GameObject;
class ParticleSystem;
}  // namespace engine
class NetworkGameManager;

// "Winning Scene": an avatar dressed as the winner stands on the podium, the intro flies round,
// confetti falls and the crowd cheers; the host then marks the lobby record not started and takes
// everyone back to the lobby scene.
class WinningHandler : public net::NetworkBehaviour {
public:
    static constexpr const char* VICTORY_KEY = "Victory";

    static engine::Ref<WinningHandler>& Instance();

    engine::Ref<engine::GameObject> winSpawnPoint;
    engine::Ref<engine::ParticleSystem> confettiParticle;
    float winAnimationPlayAfter = 2;
    float introDuration = 20;
    float waitDurationAfterIntro = 5;  // real seconds
    int32_t minCrowdNumberForHighCheering = 10;
    engine::Ref<NetworkGameManager> networkGameManager;

    // The local part of the scene's beginning.
    void StartScene();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine ClientSequence();
    engine::Coroutine HostSequence();
};
