#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/player/TransformRef.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class Camera;
class CharacterController;
class Collider;
class GameObject;
class Outline;
class ParticleSystem;
class SkinnedMeshRenderer;
class Rigidbody;
class Text;
class Transform;
}  // namespace engine

class AttackHandler;
class FPVCameraController;
class HealthManager;
class PlayerController;

// The root of the networked player character. Every peer holds a copy of every player's character:
// the copy a peer owns is its local player (tagged "Player", PlayerManager::Local), every other copy
// is remote ("Other Player") with movement, melee, health, knock-back and hazard detection switched
// off. It wires the local copy to the first-person camera, freezes and frees the own player, places
// it at the spawn position, carries the maps' kill triggers, and on death turns the character into
// a ragdoll on every peer and hands the dead player's view to the spectator camera.
class PlayerManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(PlayerManager, NET_RPC(RecieveSpawnPosRpc, net::Target::Owner, net::From::Server),
                  NET_RPC(DieRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(SendRagdollTransformsRpc, net::Target::ClientsAndHost, net::From::Owner))

    // This App's own character, while it exists (never the winner-stage figure).
    static engine::Ref<PlayerManager>& Local();

    bool isLocal = false;
    engine::Ref<engine::GameObject> playerCanvas;
    engine::Ref<engine::Text> playerNameText;
    TransformRef spineFocusTransform;
    TransformRef rbTransform, middleTransform;
    TransformRef spineFocusOutside;
    TransformRef headFocusTransform;
    TransformRef headFocusOutside;
    engine::Ref<engine::ParticleSystem> hitParticle;
    TransformRef pickPoint;
    engine::Ref<PlayerController> controller;
    engine::Ref<HealthManager> healthManager;
    engine::Ref<AttackHandler> attackHandler;
    engine::Ref<engine::GameObject> characterRig;
    engine::Ref<engine::Animator> myAnimator;
    engine::Ref<engine::SkinnedMeshRenderer> skinRenderer;
    engine::Ref<engine::Outline> outline;
    std::vector<engine::Ref<engine::Collider>> ragdollColliders;
    std::vector<engine::Ref<engine::Rigidbody>> limbsRigidbodies;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<FPVCameraController> fpvCamera;
    bool isUnderPool = false;
    bool isDead = false;  // never returns to false for this copy
    bool forceStopActivity = false;
    bool controllerMovementEnabled = false;
    bool setupForWin = false;
    engine::Vector3 spawnPos;
    engine::Event<> OnFallUnderWater;
    engine::Event<> OnFallUnderPool;
    bool cameraWalkEffect = true;
    engine::Ref<engine::CharacterController> characterController;

    void StopActivity(bool isStopped, bool keepCursorDisabled);
    void EnableLocalPlayer();
    void StopController(bool isStopped);
    bool getBlockStatus() const;
    // Sets the object's name and the name tag's text.
    void UpdatePlayerName(const std::string& name);
    void TeleportPlayer(engine::Vector3 position, engine::Quaternion rotation);
    void EnableOutline(engine::Color color);
    void DisableOutline();
    void SetHolderPose(bool holding);
    void EnableFPV();
    void EnableTPV();
    void SpectateOther();
    void GetRangollBits();
    void ApplyRagdollTransforms();
    void PlayHitParticle();

    // Host to the owner: where the character was spawned.
    void RecieveSpawnPosRpc(engine::Vector3 pos);
    // Host to every peer: the player died.
    void DieRpc(uint64_t cliendId);
    // The dead player's peer to every peer: become a ragdoll.
    void SendRagdollTransformsRpc();

    // Whether RecieveSpawnPosRpc has placed the character.
    bool spawnPosReceived() const { return spawnPosReceived_; }

    void Awake() override;
    void OnNetworkSpawn() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void SetupForStage();
    void SwitchOffRemoteComponents(bool includingController);
    void RegisterWithRoster();
    engine::Coroutine StartSequence();
    void Kill();
    void ShowTouchControls(bool shown);

    bool spawnPosReceived_ = false;
};
