/*
 * The server switches a replicated light flag from a coroutine, and every peer answers each change
 * with a sound, a new light material, a turn of the watcher and a reset of its motion-check state.
 * Each physics step then judges the local player alone: on red, once the grace time is used up, a
 * ray from the watcher must reach the avatar and the controller must report motion before a kill
 * is requested. StartGameRpc opens this check on the peers, and the end of the race closes it.
 */
#include "game/minigames/redlight/RAndGLHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/minigames/race/FinishLineTrigger.h"
#include "game/minigames/race/RaceHandler.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkManager.h"

RAndGLHandler::RAndGLHandler()
    : isRedLight(this, "isRedLight", false, net::ReadPermission::Everyone, net::WritePermission::Server) {}

void RAndGLHandler::Awake() {
    // Every slot kept, the light's slot switched off; a renderer without a light slot is left alone.
    if (engine::MeshRenderer* light = lightMeshRenderer.Get(); light && light->materials.size() >= 2)
        light->materials[1] = lightOffMat;
}

void RAndGLHandler::Start() {
    if (!IsServer()) return;
    if (MapManager* map = MapManager::Instance().Get())
        map->onMatchCanStart.Add(this, [this] { StartGame(); });
}

void RAndGLHandler::OnNetworkSpawn() {
    // The local copy starts from the replicated value, so it is right before the first change;
    // OnLightChanged refreshes it afterwards.
    isRedLightLocal = isRedLight.Value();
    isRedLight.OnValueChanged.Add(this,
                                  [this](bool previous, bool current) { OnLightChanged(previous, current); });
}

// StartGameRpc has to come before runGame, because it sets isMatchRunning and the coroutine's loop
// would otherwise end at once.
void RAndGLHandler::StartGame() {
    StartGameRpc();
    StartCoroutine(runGame());
    if (RaceHandler* race = RaceHandler::Instance().Get())
        race->onRaceEnded.Add(this, [this] {
            // Clearing the flag stops the server's light loop at its next test; the RPC clears it
            // on the other peers.
            isMatchRunning = false;
            StopMotionCheckRpc();
        });
}

void RAndGLHandler::StartGameRpc() {
    NET_RPC_SEND(StartGameRpc);
    isMatchRunning = true;
    isLocalPlayerUnderFinishLine = false;
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    isLocalPlayerDead = manager && manager->isLocalPlayerEliminated;
    // A player eliminated earlier needs no references or line events, since CheckMotion returns on
    // isLocalPlayerDead.
    if (isLocalPlayerDead) return;
    if (PlayerManager* local = PlayerManager::Local().Get()) {
        playerTransform = TransformRef(local->transform());
        playerController = engine::Ref<PlayerController>(local->GetComponent<PlayerController>());
    }
    FinishLineTrigger* line = FinishLineTrigger::Instance().Get();
    net::NetworkManager* network = GetNetworkManager();
    if (!line || !network) return;
    const uint64_t own = network->LocalClientId();
    // The local events report any player's avatar, so the id is compared with this peer's own.
    // Stepping back out of the volume puts the player under watch again.
    line->onPlayerEnterFinishLineLocal.Add(this, [this, own](uint64_t id) {
        if (id == own) isLocalPlayerUnderFinishLine = true;
    });
    line->onPlayerExitFinishLineLocal.Add(this, [this, own](uint64_t id) {
        if (id == own) isLocalPlayerUnderFinishLine = false;
    });
}

void RAndGLHandler::StopMotionCheckRpc() {
    NET_RPC_SEND(StopMotionCheckRpc);
    isMatchRunning = false;
}

// isRedLight starts out false, so writing false for an opening green is no change of value. This
// call shows the green light on the peers directly.
void RAndGLHandler::OnGreenLightRpc() {
    NET_RPC_SEND(OnGreenLightRpc);
    OnLightChanged(true, false);
}

engine::Coroutine RAndGLHandler::runGame() {
    engine::Random& random = app().random();
    float green = static_cast<float>(random.Range(minGreenLightTime, maxGreenLightTime));
    float red = static_cast<float>(random.Range(minRedLightTime, maxRedLightTime));
    // The upper end is exclusive, so the draw is 0 or 1 and about half the games open with green;
    // the others go straight to red.
    if (random.Range(0, 2) == 1) {
        isRedLight.SetValue(false);
        OnGreenLightRpc();
        co_await engine::WaitForSecondsRealtime(green);
    }
    // Each spell is drawn anew: with the default limits red lasts 2 to 4 seconds and green 1 to 4.
    // The flag is tested only here, so a cycle under way runs to its end.
    while (isMatchRunning) {
        isRedLight.SetValue(true);
        red = static_cast<float>(random.Range(minRedLightTime, maxRedLightTime));
        co_await engine::WaitForSecondsRealtime(red);
        isRedLight.SetValue(false);
        green = static_cast<float>(random.Range(minGreenLightTime, maxGreenLightTime));
        co_await engine::WaitForSecondsRealtime(green);
        co_await engine::NextFrame();
    }
}

void RAndGLHandler::ShowLight(const engine::Material& light) {
    if (engine::MeshRenderer* renderer = lightMeshRenderer.Get(); renderer && renderer->materials.size() >= 2)
        renderer->materials[1] = light;
}

void RAndGLHandler::OnLightChanged(bool, bool current) {
    engine::AudioSource* sound = light_switch_audio_source.Get();
    if (current) {
        // The grace time is refilled at each switch to red, and CheckMotion uses it up in physics
        // steps.
        cooldownTimer = motionCheckCooldown;
        if (sound) sound->pitch = redLightSwitchPitch;
        ShowLight(redLightMat);
        if (engine::Transform* watcher = camObjectTransform.Get())
            engine::Tween::Rotate(*watcher, engine::Vector3(0, 0, 0), rotationDuration)
                .SetEase(camRotateEaseMotion);
    } else {
        cooldownTimer = 0;
        if (sound) sound->pitch = greenLightSwitchPitch;
        // Makes the next red spell start the controller's motion checker again.
        initializeMotionChecker = false;
        ShowLight(greenLightMat);
        if (engine::Transform* watcher = camObjectTransform.Get())
            engine::Tween::Rotate(*watcher, engine::Vector3(0, 180, 0), rotationDuration)
                .SetEase(camRotateEaseMotion);
    }
    isRedLightLocal = isRedLight.Value();
    if (sound) sound->Play();
}

void RAndGLHandler::FixedUpdate() {
    CheckMotion(app().time().fixedDeltaTime);
}

void RAndGLHandler::CheckMotion(float step) {
    if (!isMatchRunning || !isRedLightLocal || isLocalPlayerDead || isLocalPlayerUnderFinishLine) return;
    engine::Transform* avatar = playerTransform.Get();
    PlayerController* controller = playerController.Get();
    engine::Transform* origin = camRayOrigin.Get();
    if (!avatar || !controller || !origin) return;
    if (cooldownTimer > 0) {
        cooldownTimer -= step;
        return;
    }
    const engine::Vector3 from = origin->position();
    engine::RaycastHit hit;
    // The ray aims one unit above the avatar's position. Triggers are ignored, so the finish
    // volume does not block the view.
    if (!engine::Physics::Raycast(from, avatar->position() + engine::Vector3(0, 1, 0) - from, hit,
                                  engine::Physics::kInfinity, engine::Physics::kDefaultRaycastLayers,
                                  engine::QueryTriggerInteraction::Ignore))
        return;
    // Something else was hit first, so the player is behind cover and is not judged in this step.
    if (hit.transform() != avatar) return;
    // The checker starts at the first step of a red spell in which the avatar is seen after the
    // grace time, not at the switch itself.
    if (!initializeMotionChecker) {
        initializeMotionChecker = true;
        controller->InitializeMotionChecker();
    }
    if (!controller->isPlayerInMotion()) return;
    // Set before the kill is requested, so the following steps do not request it again.
    isLocalPlayerDead = true;
    if (NetworkGameManager* manager = NetworkGameManager::Instance().Get())
        if (net::NetworkManager* network = GetNetworkManager()) manager->KillPlayer(network->LocalClientId());
}
