#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/player/TransformRef.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"
#include "net/RpcTable.h"

namespace engine {
class Animator;
class Button;
class CharacterController;
class GameObject;
class Joystick;
class ParticleSystem;
class Transform;
}  // namespace engine

class AnimationEvents;
class FPVCameraController;
class HealthManager;
class PlayerManager;

// Moves the own character: camera-relative walking and sprinting, crouching, jumping, gravity,
// sliding down steep slopes, nudging off edges, ladders, body and head turning, and fall damage.
// It runs on the local copy only; other peers follow the owner's network transform and animator and
// learn two things from here: the crouch flag (which resizes their capsule) and the jump and landing
// broadcast.
class PlayerController : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(PlayerController, NET_RPC(OnJumpedRpc, net::Target::ClientsAndHost, net::From::Owner))

    static constexpr const char* SPEED_ANIMATOR_PARAMETER = "Speed";
    static constexpr const char* ONGROUND_ANIMATOR_PARAMETER = "IsGrounded";
    static constexpr const char* FALLING_ANIMATOR_PARAMETER = "IsFalling";
    static constexpr const char* JUMPING_ANIMATOR_PARAMETER = "Jump";
    static constexpr const char* CROUCH_ANIMATOR_PARAMETER = "Crouch";

    PlayerController();

    int defaultLayer = 1;  // layer mask of every probe
    std::string ownCollisionIgnoreLayer;
    float moveSpeed = 5;
    float runSpeed = 15;
    float ladderSpeed = 5;
    float jumpForce = 4;  // jump height, metres
    float jumpGrace = 0.5f;
    float rotationSpeed = 10;  // degrees per second
    TransformRef headTransform;
    TransformRef headTarget;
    float z_offset = 0;
    float head_rotation_limit = 80;
    float crouchWalkSpeed = 3;
    float crouchRunSpeed = 10;
    float crouchGrace = 0.5f;
    float ladderQuitForce = 2;
    float ladderFloorDropDistance = 0.2f;
    bool isTouchingLadder = false;
    bool onLadder = false;
    float fallThresholdVelocity = 0;
    float nerfDamage = 3;
    bool prevGrounded = true;
    float gravity = -9.81f;
    float slideSpeedMultiplier = 2;
    engine::Ref<engine::Animator> anim;
    TransformRef knockDirection;
    engine::Ref<AnimationEvents> animEvents;
    engine::Ref<engine::ParticleSystem> dustParticle;
    engine::Ref<PlayerManager> playerManager;
    engine::Ref<HealthManager> healthManager;
    engine::Ref<FPVCameraController> fpcCameraController;
    float groundCheckDist = 0.38f;
    float edgeNudgeForce = 1;
    float sphereRadius = 0.5f;
    float sphereCastDist = 1;
    float motionThreshold = 0.01f;
    engine::Vector3 lastPosition;
    engine::Quaternion lastRotation;
    bool sliding = false;
    engine::Vector3 direction;
    engine::Vector3 moveDirection;
    float y_velocity = 0;
    float jumpPressedTimer = 0;
    bool canJump = true;
    bool IsJumping = false;
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<engine::Button> jumpButton;
    engine::Ref<engine::CharacterController> characterController;
    TransformRef cameraTransform;
    bool isMoving = false;
    bool sprintButtonEnabled = false;
    bool crouchButtonEnabled = false;
    float crouchPressedTimer = 0;
    bool isLocalPlayerCrouching = false;
    bool canCrouch = true;
    net::NetworkVariable<bool> isPlayerCrouching;
    bool stopActivity = false;
    bool stopHeadController = false;
    bool isClimbing = false;
    bool isAttacking = false;
    bool isRunning = false;
    engine::Event<bool, bool> onJump;  // (isLanded, isFallDamage), on every copy
    engine::Event<bool> onCrouchSoundCanPlay;
    bool dragPlayer = false;
    bool isTeleporting = false;
    engine::RaycastHit slopeHit;
    float slopeAngle = 0;
    float nudgeSlopeLimit = 86;
    TransformRef currentLadder;

    // The stick's reading this frame: (horizontal, vertical), each within -1..1. Tests and the touch
    // controls' stick feed it; see ReadStick.
    engine::Vector2 StickInput() const;

    void InitializeMotionChecker();
    bool isPlayerInMotion();
    void Jump();
    void Sprint();
    void Crouch();
    void GrabLadder() { onLadder = true; }
    void DropLadder(bool knockForce);
    bool isOnGround() const;

    // Owner to every peer: the character took off (isLanded false) or landed.
    void OnJumpedRpc(bool isLanded, bool isFallDamage);

    void Awake() override;
    void OnNetworkSpawn() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void ApplyGravity(float dt);
    void CrouchHandler(float dt);
    void EnterCrouch();
    void ExitCrouch();
    void OnEnterCrouch();
    void OnExitCrouch();
    void MovementController(float dt);
    bool OnSteepSlope();
    void SteepSlopeMovement();
    void NudgePlayer();
    engine::Vector3 AdjustVelocityToSlope(const engine::Vector3& velocity) const;
    void BodyRotation(float dt);
    void LadderMovement();
    void Movement(float dt);
    void JumpController(float dt);
    void HeadController(float dt);
    void FallDamageHandler();
    void PlayDust();
    void TouchLadder(engine::Collider& other);
    bool FloorBelow(float distance, engine::RaycastHit& hit) const;
    engine::Vector3 CameraForwardFlat() const;
    bool IsOwnCopy() const;
    void BindTouchControls();
    engine::Vector2 ReadStick() const;

    float standingHeight_ = 2;
    engine::Vector3 standingCenter_;
};
