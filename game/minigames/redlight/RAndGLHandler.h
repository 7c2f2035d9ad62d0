#pragma once

#include <cstdint>

#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "game/player/TransformRef.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"
#include "net/RpcTable.h"

namespace engine {
class AudioSource;
class MeshRenderer;
}  // namespace engine
class PlayerController;

// Red light, green light on a race map: the host switches the watcher's light between green and
// red for random spells; while it is red, each peer watches its own player and knocks it out when
// the watcher sees it move. The race beside it owns the countdown, the places and the end.
class RAndGLHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(RAndGLHandler, NET_RPC(StartGameRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(OnGreenLightRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(StopMotionCheckRpc, net::Target::ClientsAndHost, net::From::Server))

    TransformRef camObjectTransform;  // the watcher, turned to face the players on red
    engine::Ease camRotateEaseMotion = engine::Ease::OutQuad;
    float rotationDuration = 1;
    TransformRef camRayOrigin;
    engine::Material redLightMat, greenLightMat, lightOffMat;
    engine::Ref<engine::MeshRenderer> lightMeshRenderer;   // slot 1 shows the light
    int32_t minGreenLightTime = 1, maxGreenLightTime = 5;  // whole seconds, the upper end exclusive
    int32_t minRedLightTime = 2, maxRedLightTime = 5;
    float motionCheckCooldown = 0.5f;  // grace after the switch to red
    float greenLightSwitchPitch = 1, redLightSwitchPitch = 1;
    engine::Ref<engine::AudioSource> light_switch_audio_source;

    net::NetworkVariable<bool> isRedLight;
    bool isRedLightLocal = false;
    float cooldownTimer = 0;
    bool isMatchRunning = false;
    TransformRef playerTransform;
    engine::Ref<PlayerController> playerController;
    bool initializeMotionChecker = false;
    bool isLocalPlayerDead = false;
    bool isLocalPlayerUnderFinishLine = false;

    RAndGLHandler();

    void StartGame();
    void StartGameRpc();
    void OnGreenLightRpc();
    // Host to every peer at the race's end: nobody is judged any more.
    void StopMotionCheckRpc();
    void OnLightChanged(bool previous, bool current);

    void Awake() override;
    void Start() override;
    void OnNetworkSpawn() override;
    void FixedUpdate() override;

private:
    engine::Coroutine runGame();
    void ShowLight(const engine::Material& light);
    void CheckMotion(float step);
};
