/*
 * Drives the owner's character once a frame: Update turns gravity, crouching, stick input, slopes
 * and ladders into one velocity, hands it to the capsule, then deals with jumping, body turning
 * and landing. The steps share y_velocity and moveDirection, so their order matters: gravity comes
 * first, ladders may overwrite it, Movement spends it, and the landing check reads the fall speed
 * before the next frame's gravity resets it. The crouch state reaches the other copies through a
 * network variable, take-offs and landings through an RPC. Trigger callbacks leave ladder flags
 * that the next Update picks up.
 */
#include "game/player/PlayerController.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Joystick.h"
#include "game/app/Utils.h"
#include "game/match/MapManager.h"
#include "game/player/AnimationEvents.h"
#include "game/player/FPVCameraController.h"
#include "game/player/FallDamage.h"
#include "game/player/HealthManager.h"
#include "game/player/PlayerManager.h"
#include "game/settings/TouchControls.h"

using engine::Physics;
using engine::Quaternion;
using engine::QueryTriggerInteraction;
using engine::Vector3;

namespace {
constexpr float kDeadZone = 0.1f;
constexpr float kSpeedDampTime = 0.05f;
constexpr float kHeadroomProbeRadius = 0.4f;
constexpr float kCrouchHeightDrop = 0.4f;
constexpr float kCrouchCentreDrop = 0.2f;
// Degrees between the camera's heading and the walking direction from which the body walks
// backwards instead of turning round.
constexpr float kBackwardsAngle = 136;
constexpr float kFallProbeLength = 10;
}  // namespace

PlayerController::PlayerController()
    : isPlayerCrouching(this, "isPlayerCrouching", false, net::ReadPermission::Everyone,
                        net::WritePermission::Owner) {}

bool PlayerController::IsOwnCopy() const {
    return IsSpawned() && IsOwner();
}

// The standing shape has to be recorded before OnNetworkSpawn, which may already crouch the
// capsule; both crouch shapes are computed from these two values.
void PlayerController::Awake() {
    characterController =
        engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
    if (characterController) {
        standingHeight_ = characterController->height();
        standingCenter_ = characterController->center();
    }
    if (AnimationEvents* events = animEvents.Get()) {
        events->onFootStepOccur.Add(this, [this] { PlayDust(); });
        events->onCrouchWalk.Add(this, [this] { PlayDust(); });
    }
}

// A copy that spawns while its owner is crouching gets no change notice for it, so the current
// value is applied by hand first. The owner is skipped in both places because EnterCrouch and
// ExitCrouch resize its capsule directly.
void PlayerController::OnNetworkSpawn() {
    if (!IsOwner() && isPlayerCrouching.Value()) OnEnterCrouch();
    isPlayerCrouching.OnValueChanged.Add(this, [this](const bool&, const bool& crouching) {
        if (IsOwner()) return;
        if (crouching)
            OnEnterCrouch();
        else
            OnExitCrouch();
    });
}

void PlayerController::Start() {
    if (!IsOwnCopy()) return;
    // PlayerManager fills fpvCamera in its OnNetworkSpawn, so this has to run after the spawn.
    // Without a manager the reference stays empty and HeadController leaves out its fast-look
    // turn.
    if (PlayerManager* manager = playerManager.Get())
        fpcCameraController = engine::Ref<FPVCameraController>(manager->fpvCamera.Get());
    if (engine::Camera* camera = engine::Camera::main()) cameraTransform = TransformRef(camera->transform());
    // A map may make its players faster.
    if (const MapManager* map = MapManager::Instance().Get(); map && map->playerOverrideSpeedStatus()) {
        // The map's values are added to the speeds, not put in their place: a walk value of 2
        // turns 5 into 7 and the crouched 3 into 5.
        moveSpeed += map->getPlayerOverrideWalkSpeed();
        crouchWalkSpeed += map->getPlayerOverrideWalkSpeed();
        runSpeed += map->getPlayerOverrideSprintSpeed();
        crouchRunSpeed += map->getPlayerOverrideSprintSpeed();
    }
    BindTouchControls();
    const int layer = engine::LayerMask::NameToLayer(ownCollisionIgnoreLayer);
    if (layer >= 0) gameObject().SetLayer(layer);
}

engine::Vector2 PlayerController::StickInput() const {
    return ReadStick();
}

// The early returns leave the whole state as it is, y_velocity included, so a teleport does not
// build up fall speed while it settles. The first one also covers the steps below, which use
// characterController without checking it. Ownership is not tested here: PlayerManager disables
// this component on remote copies.
void PlayerController::Update() {
    if (!characterController) return;
    if (PlayerManager* manager = playerManager.Get(); manager && manager->isDead) return;
    if (isTeleporting) return;
    const float dt = app().time().deltaTime;
    ApplyGravity(dt);
    CrouchHandler(dt);
    MovementController(dt);
    // Only the actual move is held back while the manager has movement off; the steps around it
    // still run. Without a manager, movement is allowed.
    if (!playerManager || playerManager->controllerMovementEnabled) Movement(dt);
    JumpController(dt);
    HeadController(dt);
    FallDamageHandler();
}

// On the ground the speed is held at a small downward value, which keeps pressing the capsule onto
// the floor instead of building up. The test for a negative speed matters: Jump sets a positive
// one while still grounded, and without the test it would be wiped out before Movement could use
// it.
void PlayerController::ApplyGravity(float dt) {
    if (characterController->isGrounded() && y_velocity < 0)
        y_velocity = -0.5f;
    else
        y_velocity += gravity * dt;
}

void PlayerController::CrouchHandler(float dt) {
    if (stopActivity) return;
    // The timer blocks a new crouch for crouchGrace seconds after the last one began; standing up
    // does not wait for it.
    if (crouchPressedTimer > 0) {
        crouchPressedTimer -= dt;
        canCrouch = false;
    } else {
        canCrouch = true;
    }
    const bool wanted = app().input().GetKey(Utils::crouchKeyCode()) || crouchButtonEnabled;
    if (wanted && !isLocalPlayerCrouching) {
        EnterCrouch();
    } else if (!wanted && isLocalPlayerCrouching) {
        // Stand up only with headroom: from the crouched centre a 0.4 sphere up over half the
        // crouched height reaches the standing top.
        const engine::CharacterController& capsule = *characterController;
        const Vector3 centre = transform().position() + capsule.center();
        engine::RaycastHit hit;
        // With a standing height of 2 the crouched height is 1.6, so the sphere travels 0.8 and
        // its top ends 0.8 + 0.4 = 1.2 above the crouched centre. The standing top lies 1.0 + 0.2
        // = 1.2 above it too. If something is in the way, the player stays crouched and the test
        // is repeated next frame.
        if (!Physics::SphereCast(centre, kHeadroomProbeRadius, Vector3::up(), hit, capsule.height() * 0.5f,
                                 defaultLayer, QueryTriggerInteraction::Ignore))
            ExitCrouch();
    }
}

// A refused crouch is not lost: CrouchHandler calls again each frame while the key or button still
// asks for it, so a crouch requested in mid-air begins on landing.
void PlayerController::EnterCrouch() {
    if (!canCrouch || !characterController->isGrounded()) return;
    isLocalPlayerCrouching = true;
    isPlayerCrouching = true;
    crouchPressedTimer = crouchGrace;
    if (anim) anim->SetBool(CROUCH_ANIMATOR_PARAMETER, true);
    OnEnterCrouch();
}

void PlayerController::ExitCrouch() {
    isLocalPlayerCrouching = false;
    isPlayerCrouching = false;
    if (anim) anim->SetBool(CROUCH_ANIMATOR_PARAMETER, false);
    OnExitCrouch();
}

// The crouched and standing shapes are set, not stepped, so a repeated notice cannot shrink the
// capsule twice.
void PlayerController::OnEnterCrouch() {
    onCrouchSoundCanPlay.Raise(true);
    if (!characterController) return;
    characterController->SetHeight(standingHeight_ - kCrouchHeightDrop);
    characterController->SetCenter(standingCenter_ - Vector3(0, kCrouchCentreDrop, 0));
}

void PlayerController::OnExitCrouch() {
    // Leaving a crouch in the air sends no sound notice, since the animator's grounded flag is
    // false then.
    if (anim && anim->GetBool(ONGROUND_ANIMATOR_PARAMETER)) onCrouchSoundCanPlay.Raise(false);
    if (!characterController) return;
    characterController->SetHeight(standingHeight_);
    characterController->SetCenter(standingCenter_);
}

void PlayerController::MovementController(float dt) {
    // On too steep a slope the stick and ladders are ignored for the frame, and moveDirection
    // comes from the slide or the nudge alone.
    if (OnSteepSlope()) {
        sliding = true;
        if (slopeAngle > nudgeSlopeLimit)
            NudgePlayer();
        else
            SteepSlopeMovement();
        return;
    }
    sliding = false;
    // Stopped activity reads as a centred stick rather than a return, so gravity, slopes and
    // ladders keep working.
    const engine::Vector2 stick = stopActivity ? engine::Vector2() : StickInput();
    const float v = stick.y;
    const float h = stick.x;
    float speed = 0;
    float animValue = 0;
    if (std::fabs(v) > kDeadZone || std::fabs(h) > kDeadZone) {
        const bool sprinting = app().input().GetKey(Utils::sprintKeyCode()) || sprintButtonEnabled;
        if (isLocalPlayerCrouching)
            speed = sprinting ? crouchRunSpeed : crouchWalkSpeed;
        else
            speed = sprinting ? runSpeed : moveSpeed;
        animValue = sprinting ? 1.0f : 0.5f;
        isRunning = sprinting;
    }
    if (anim) anim->SetFloat(SPEED_ANIMATOR_PARAMETER, animValue, kSpeedDampTime, dt);

    const float yaw = cameraTransform ? cameraTransform->eulerAngles().y : 0.0f;
    // Normalising makes speed independent of how far the stick is pushed: (1, 1) and (0.3, 0) both
    // give a direction of length 1. Within the dead zone speed stays 0, but the direction is still
    // set, so the body can turn on the spot.
    direction = (Quaternion::Euler(0, yaw, 0) * Vector3(h, 0, v)).normalized();
    isMoving = direction != Vector3::zero();
    if (isMoving) {
        BodyRotation(dt);
    } else if (isAttacking) {
        // An idle swing turns the body to where the camera looks.
        direction = cameraTransform ? cameraTransform->forward() : transform().forward();
        direction.y = 0;
        BodyRotation(dt);
    }
    // A dragged player moves at 1 whatever the walking or sprinting speed. LadderMovement must
    // follow, because it replaces this velocity while climbing.
    moveDirection = AdjustVelocityToSlope(direction * (dragPlayer ? 1.0f : speed));
    LadderMovement();
}

// Besides answering, this refreshes slopeHit and slopeAngle, which the slide and
// AdjustVelocityToSlope read. In the air or on a missed probe both keep their last values.
bool PlayerController::OnSteepSlope() {
    if (!characterController->isGrounded()) return false;
    engine::RaycastHit hit;
    if (!Physics::SphereCast(transform().position() + Vector3::up(), characterController->radius(),
                             Vector3::down(), hit, characterController->height() * 0.5f, defaultLayer,
                             QueryTriggerInteraction::Ignore))
        return false;
    slopeHit = hit;
    slopeAngle = Vector3::Angle(hit.normal, Vector3::up());
    return slopeAngle > characterController->slopeLimit();
}

// Straight down, flattened onto the slope, is the downhill direction. Normalising it makes the
// slide equally fast on every slope, before Movement adds y_velocity.
void PlayerController::SteepSlopeMovement() {
    moveDirection =
        Vector3::ProjectOnPlane(Vector3::down(), slopeHit.normal).normalized() * slideSpeedMultiplier;
}

// The flattened surface normal points away from the edge being touched, so adding it pushes the
// capsule off. A miss leaves moveDirection unchanged.
void PlayerController::NudgePlayer() {
    engine::RaycastHit hit;
    if (!Physics::SphereCast(transform().position() + Vector3::up(), sphereRadius, Vector3::down(), hit,
                             sphereCastDist, defaultLayer, QueryTriggerInteraction::Ignore))
        return;
    Vector3 away = hit.normal;
    away.y = 0;
    moveDirection += away.normalized() * edgeNudgeForce;
}

Vector3 PlayerController::AdjustVelocityToSlope(const Vector3& velocity) const {
    // Before any slope probe the normal is zero: no turn.
    if (slopeHit.normal.sqrMagnitude() < Vector3::kEpsilon) return velocity;
    // Tilting the velocity by the slope keeps the character on the ground when going downhill: on
    // a 30 degree slope, speed 5 becomes about 4.33 forward and 2.5 down. Uphill the tilted
    // velocity would point upwards, so the flat one is returned instead.
    const Vector3 turned = Quaternion::FromToRotation(Vector3::up(), slopeHit.normal) * velocity;
    return turned.y < 0 ? turned : velocity;
}

Vector3 PlayerController::CameraForwardFlat() const {
    Vector3 forward = cameraTransform ? cameraTransform->forward() : transform().forward();
    forward.y = 0;
    return forward;
}

// Measures the walking direction against the camera. At 90 degrees the body faces where it walks;
// at 150 it faces the opposite way, 30 degrees to the other side of the camera's heading, and
// walks backwards. An exact -180 takes the camera's heading directly. The turn is limited to
// rotationSpeed degrees per second.
void PlayerController::BodyRotation(float dt) {
    const Vector3 cameraForward = CameraForwardFlat();
    const float c = Vector3::SignedAngle(cameraForward, direction, Vector3::up());
    Quaternion target;
    if (c > -kBackwardsAngle && c < kBackwardsAngle)
        target = Quaternion::LookRotation(direction);
    else if (c == -180)
        target = Quaternion::LookRotation(cameraForward);
    else
        target = Quaternion::LookRotation(-direction);  // walking backwards, facing the camera's side
    transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), target, rotationSpeed * dt));
}

bool PlayerController::FloorBelow(float distance, engine::RaycastHit& hit) const {
    return Physics::Raycast(transform().position(), Vector3::down(), hit, distance, defaultLayer,
                            QueryTriggerInteraction::Ignore);
}

// A small state machine around onLadder; d is positive when the player walks the way the body
// faces. It must run after ApplyGravity and before Movement, because climbing overwrites both
// y_velocity and moveDirection. The checks for letting go stand in order of priority, and a ladder
// grabbed this frame is climbed in the same frame.
void PlayerController::LadderMovement() {
    const float d = Vector3::Dot(direction, transform().forward());
    const bool grounded = characterController->isGrounded();
    engine::RaycastHit floor;
    if (!onLadder) {
        if (!isTouchingLadder || !currentLadder) return;
        if (d > 0)
            onLadder = true;
        else if (d == 0 && currentLadder->position().y < transform().position().y &&
                 !FloorBelow(ladderFloorDropDistance, floor))
            onLadder = true;  // at the top with no floor underfoot
        if (!onLadder) return;
    } else {
        isClimbing = false;
        if (d == 0 && grounded) {
            onLadder = false;
            return;
        }
        // Idle just above ordinary floor also lets go; a floor tagged as a ladder does not count.
        if (d == 0 && FloorBelow(ladderFloorDropDistance, floor) && floor.collider &&
            !floor.collider->CompareTag(Utils::LADDER_TAG)) {
            onLadder = false;
            return;
        }
        // OnTriggerExit clears isTouchingLadder but leaves onLadder set, and that combination is
        // how leaving the top is recognised.
        if (!isTouchingLadder) {
            onLadder = false;
            y_velocity = ladderQuitForce;  // a hop off the top
            return;
        }
        if (d < 0) return;  // walking away: attached, not climbing
    }
    isClimbing = true;
    // With no direction the player slides down at ladderSpeed. Otherwise y_velocity is cleared, so
    // that Movement adds no gravity to the upward speed already in moveDirection.
    if (direction == Vector3::zero()) {
        y_velocity = -ladderSpeed;
    } else {
        y_velocity = 0;
        moveDirection = direction * ladderSpeed + Vector3::up() * ladderSpeed;
    }
}

void PlayerController::Movement(float dt) {
    // The capsule reports ground, but a smaller sphere at the feet finds none, so only the
    // capsule's side is resting on something.
    if (characterController->isGrounded() &&
        !Physics::CheckSphere(transform().position(), groundCheckDist, defaultLayer,
                              QueryTriggerInteraction::Ignore))
        NudgePlayer();  // standing on a rim
    moveDirection.y += y_velocity;
    if (moveDirection != Vector3::zero()) (void)characterController->Move(moveDirection * dt);
}

// Runs after Movement, so a jump started here lifts the character in the next frame. IsJumping
// ends when jumpGrace has run out, not on landing, and until then canJump blocks another jump.
void PlayerController::JumpController(float dt) {
    if (app().input().GetKeyDown(Utils::jumpKeyCode())) Jump();
    if (IsJumping) {
        if (jumpPressedTimer > 0) {
            canJump = false;
            jumpPressedTimer -= dt;
        } else {
            canJump = true;
            IsJumping = false;
        }
    }
    if (!anim) return;
    if (isClimbing || sliding) {
        anim->SetBool(ONGROUND_ANIMATOR_PARAMETER, false);
        anim->SetBool(FALLING_ANIMATOR_PARAMETER, true);
    } else if (characterController->isGrounded()) {
        anim->SetBool(ONGROUND_ANIMATOR_PARAMETER, true);
        // The -1 limit keeps small steps from showing as a fall: starting from the grounded -0.5,
        // gravity of -9.81 needs about 0.05 seconds to get there. Touching a ladder without
        // climbing leaves the animator's flags as they were.
        anim->SetBool(FALLING_ANIMATOR_PARAMETER, false);
    } else if (IsJumping || y_velocity < -1) {
        if (isTouchingLadder && !isClimbing) return;
        anim->SetBool(ONGROUND_ANIMATOR_PARAMETER, false);
        anim->SetBool(FALLING_ANIMATOR_PARAMETER, true);
    } else {
        anim->SetBool(ONGROUND_ANIMATOR_PARAMETER, false);
        anim->SetBool(FALLING_ANIMATOR_PARAMETER, false);
    }
}

// Called from the key and from the touch button, which can fire outside Update, hence its own
// check of characterController.
void PlayerController::Jump() {
    if (stopActivity || !characterController || !characterController->isGrounded() || !canJump || sliding ||
        dragPlayer)
        return;
    OnJumpedRpc(false, false);
    jumpPressedTimer = jumpGrace;
    if (anim) {
        anim->ResetTrigger(JUMPING_ANIMATOR_PARAMETER);
        anim->SetTrigger(JUMPING_ANIMATOR_PARAMETER);
    }
    IsJumping = true;
    // The take-off speed that reaches height jumpForce under gravity: sqrt(4 * -2 * -9.81) is
    // about 8.86. Gravity must be negative for the root to exist.
    y_velocity = std::sqrt(jumpForce * -2 * gravity);
}

void PlayerController::HeadController(float dt) {
    if (stopHeadController) return;
    if (cameraTransform && headTarget)
        headTarget->SetPosition(cameraTransform->position() + cameraTransform->forward() * z_offset);
    if (knockDirection && headTransform)
        knockDirection->SetRotation(Quaternion::Euler(0, headTransform->eulerAngles().y, 0));

    const Vector3 cameraForward = CameraForwardFlat();
    // A camera looking straight up or down has no heading to turn towards.
    if (cameraForward == Vector3::zero()) return;
    const Quaternion cameraYaw = Quaternion::LookRotation(cameraForward);
    const FPVCameraController* look = fpcCameraController.Get();
    // A fast look turns the body after the camera at a rate that grows with the mouse speed, even
    // while walking.
    if (look && look->mouseSpeed > look->speedThreshold) {
        transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), cameraYaw,
                                                          rotationSpeed * look->mouseSpeed * dt));
        return;
    }
    if (isMoving || !headTransform) return;
    Vector3 body = transform().forward();
    Vector3 head = headTransform->forward();
    body.y = 0;
    head.y = 0;
    const float a = std::fabs(Vector3::SignedAngle(body, head, Vector3::up()));
    if (a < head_rotation_limit) return;
    // The further the head is turned past the limit, the closer the target lies to the camera's
    // heading: with a limit of 80, an angle of 130 gives 50 / 100 = 0.5, halfway. The test for 180
    // avoids dividing by zero.
    const float t = head_rotation_limit >= 180
                        ? 0.0f
                        : engine::Mathf::Clamp01((a - head_rotation_limit) / (180 - head_rotation_limit));
    const Quaternion target = Quaternion::Slerp(transform().rotation(), cameraYaw, t);
    transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), target, rotationSpeed * dt));
}

// Acts on the frame the capsule goes from air to ground. Movement has just touched down while
// y_velocity still holds the falling speed, so this must run before the next ApplyGravity sets it
// to -0.5.
void PlayerController::FallDamageHandler() {
    const bool grounded = characterController->isGrounded();
    if (!prevGrounded && grounded) {
        bool isFallDamage = false;
        if (y_velocity < -fallThresholdVelocity) {
            engine::RaycastHit hit;
            // Returning here leaves prevGrounded false. By the next frame y_velocity is back at
            // -0.5, so with a threshold of 0.5 or more the landing is then announced without
            // damage.
            if (Physics::Raycast(transform().position() + Vector3::up(), Vector3::down(), hit,
                                 kFallProbeLength, defaultLayer, QueryTriggerInteraction::Ignore) &&
                hit.collider && hit.collider->CompareTag(Utils::NON_FALL_DAMAGE_AREA_TAG))
                return;  // examined again next frame
            HealthManager* health = healthManager.Get();
            // No damage while health is switched off (remote copies, the winner stage).
            const bool takesDamage = health && health->enabled() &&
                                     !(playerManager && playerManager->setupForWin) && !health->isImmune;
            if (takesDamage) {
                const int damage = FallDamage(y_velocity, fallThresholdVelocity, nerfDamage);
                health->currentHealth = std::max(0, health->currentHealth - damage);
                health->OnDamage();
                isFallDamage = true;
            }
        }
        OnJumpedRpc(true, isFallDamage);
    }
    prevGrounded = grounded;
}

void PlayerController::OnJumpedRpc(bool isLanded, bool isFallDamage) {
    NET_RPC_SEND(OnJumpedRpc, isLanded, isFallDamage);
    if (!isLanded) PlayDust();
    onJump.Raise(isLanded, isFallDamage);
}

void PlayerController::InitializeMotionChecker() {
    lastPosition = transform().position();
    lastRotation = transform().rotation();
}

// Compares with the previous call, not the previous frame, and moves the baseline every time, so
// two callers would shorten each other's interval. The threshold serves as both distance and
// degrees. InitializeMotionChecker sets the first baseline.
bool PlayerController::isPlayerInMotion() {
    const Vector3 position = transform().position();
    const Quaternion rotation = transform().rotation();
    const bool moved = Vector3::Distance(position, lastPosition) > motionThreshold ||
                       Quaternion::Angle(rotation, lastRotation) > motionThreshold;
    lastPosition = position;
    lastRotation = rotation;
    return moved;
}

// isTouchingLadder is left alone, so a player still inside the trigger can grab the ladder again
// by walking forward.
void PlayerController::DropLadder(bool knockForce) {
    isClimbing = false;
    onLadder = false;
    if (knockForce) y_velocity = ladderQuitForce;
}

bool PlayerController::isOnGround() const {
    return characterController && characterController->isGrounded();
}

void PlayerController::TouchLadder(engine::Collider& other) {
    if (!other.CompareTag(Utils::LADDER_TAG)) return;
    currentLadder = TransformRef(other.transform());
    isTouchingLadder = true;
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
    TouchLadder(other);
}

// Repeating the touch while inside restores the ladder state when leaving one of two overlapping
// ladders has cleared it.
void PlayerController::OnTriggerStay(engine::Collider& other) {
    TouchLadder(other);
}

void PlayerController::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag(Utils::LADDER_TAG)) return;
    isClimbing = false;
    isTouchingLadder = false;
    currentLadder = {};
}

void PlayerController::Sprint() {
    sprintButtonEnabled = !sprintButtonEnabled;
    if (TouchControls* touch = TouchControls::Instance().Get())
        touch->OnButtonClick(touch->sprintButton.Get(), sprintButtonEnabled);
}

// This only records the wish; CrouchHandler acts on it in Update, with its ground and headroom
// checks. The toggle stays on until pressed again, unlike the key, which must be held.
void PlayerController::Crouch() {
    crouchButtonEnabled = !crouchButtonEnabled;
    if (TouchControls* touch = TouchControls::Instance().Get())
        touch->OnButtonClick(touch->crouchButton.Get(), crouchButtonEnabled);
}

// The touch buttons' handlers are bound to this component and end with it.
void PlayerController::BindTouchControls() {
    TouchControls* touch = TouchControls::Instance().Get();
    if (!touch) return;
    joystick = touch->joystick;
    jumpButton = touch->jumpButton;
    if (engine::Button* button = jumpButton.Get()) button->onClick.Add(this, [this] { Jump(); });
    if (engine::Button* button = touch->sprintButton.Get()) button->onClick.Add(this, [this] { Sprint(); });
    if (engine::Button* button = touch->crouchButton.Get()) button->onClick.Add(this, [this] { Crouch(); });
}

// Without the touch controls' stick the input reads zero.
engine::Vector2 PlayerController::ReadStick() const {
    const engine::Joystick* stick = joystick.Get();
    return stick ? stick->Direction() : engine::Vector2();
}

void PlayerController::PlayDust() {
    if (engine::ParticleSystem* dust = dustParticle.Get()) dust->Play();
}
