/*
 * Carries one player's copy from spawn to death: it settles whether the copy is the local one,
 * freezes or releases its controls, and turns it into a ragdoll when it dies. OnNetworkSpawn must
 * come before StartSequence, which relies on isLocal. The local player starts frozen until
 * EnableLocalPlayer; after that, chat, pause and reward screens stop and resume play through
 * StopActivity. Two flags steer this: forceStopActivity keeps the control flags unchanged whatever
 * those screens do, and isDead must be set before a ragdoll call is accepted.
 */
#include "game/player/PlayerManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/app/PlayerStatus.h"
#include "game/app/Utils.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/RewardsManager.h"
#include "game/match/WinningHandler.h"
#include "game/matchmaking/ChatManager.h"
#include "game/player/AttackHandler.h"
#include "game/player/ClientNetworkTransform.h"
#include "game/player/CollisionDetector.h"
#include "game/player/FPVCameraController.h"
#include "game/player/HealthManager.h"
#include "game/player/ImpactReceiver.h"
#include "game/player/PlayerController.h"
#include "game/player/SpectateHandOff.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/SessionContext.h"

namespace {
constexpr float kSpectateOtherDelay = 5;
constexpr float kTeleportSettle = 0.1f;
}  // namespace

// The slot belongs to the running app and is handed out by reference, so OnNetworkSpawn can fill
// it and OnDestroy can empty it. It is not filled in the winner scene.
engine::Ref<PlayerManager>& PlayerManager::Local() {
    return engine::App::Current().Instance<PlayerManager>();
}

void PlayerManager::Awake() {
    if (engine::Camera* camera = engine::Camera::main()) mainCamera = engine::Ref<engine::Camera>(*camera);
    // The graphics settings own the field of view; every copy keeps the main camera on it.
    if (GraphicsSettingsManager* graphics = GraphicsSettingsManager::Instance().Get()) {
        graphics->onFovChanged.Add(this, [this](float fov) {
            if (mainCamera) mainCamera->fieldOfView = fov;
        });
    }
    characterController =
        engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
    // The capsule stays off until OnNetworkSpawn has finished its setup.
    if (characterController) characterController->SetEnabled(false);
    // The winner scene has no match to play: its figure only stands on the stage.
    setupForWin = WinningHandler::Instance().Get() != nullptr;
}

void PlayerManager::OnNetworkSpawn() {
    isLocal = IsOwner();
    // Tags are set here rather than at start, so that nothing finds a remote copy under "Player"
    // during its first frame.
    gameObject().SetTag(isLocal ? Utils::PLAYER_TAG : Utils::OTHER_PLAYER_TAG);
    if (setupForWin) SetupForStage();
    if (isLocal && !setupForWin) {
        Local() = engine::Ref<PlayerManager>(*this);
        // StartSequence turns movement on again at the end of its first frame. Until then
        // PlayerController still runs its other steps but does not move the capsule.
        controllerMovementEnabled = false;
        if (engine::GameObject* fpv = app().FindWithTag(Utils::FPV_CAMERA_TAG))
            fpvCamera = engine::Ref<FPVCameraController>(fpv->GetComponent<FPVCameraController>());
        // The camera has to be found before StopActivity below, which stops looking around through
        // fpvCamera as well.
        if (FPVCameraController* look = fpvCamera.Get()) {
            look->SetInitialYRotation(transform().eulerAngles().y);
            look->followTargetTransform = headFocusOutside;
        }
        if (controller) controller->stopHeadController = true;
        // StopActivity must come before the flag is set: once forceStopActivity is true it returns
        // before touching the controls, and they would stay live.
        StopActivity(true, true);
        forceStopActivity = true;  // frozen until EnableLocalPlayer
    }
    if (characterController) characterController->SetEnabled(true);
    RegisterWithRoster();
}

// The object is registered even before its owner's record has reached this peer, so that deaths
// and spectating can find it; the name follows when the record arrives.
void PlayerManager::RegisterWithRoster() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    const uint64_t owner = OwnerClientId();
    if (roster->isPlayerDataExists(owner)) {
        UpdatePlayerName(roster->GetPlayerData(owner).playerName.ToString());
    } else {
        // The event reports every player's record, so the handler picks out this owner's by client
        // id.
        roster->onPlayerDataAdded.Add(this, [this, owner](const PlayerData& data) {
            if (data.clientId == owner) UpdatePlayerName(data.playerName.ToString());
        });
    }
    roster->SetPlayerObject(owner, GetNetworkObject());
}

// Freezes the figure for the winner stage. The controller stays enabled here with its activity
// stopped, so its gravity step still runs. As in OnNetworkSpawn, StopActivity has to come before
// forceStopActivity.
void PlayerManager::SetupForStage() {
    gameObject().SetTag(Utils::PLAYER_TAG);
    if (controller) controller->stopHeadController = true;
    if (attackHandler) attackHandler->SetEnabled(false);
    if (healthManager) healthManager->SetEnabled(false);
    if (auto* receiver = GetComponent<ImpactReceiver>()) receiver->SetEnabled(false);
    if (auto* detector = GetComponent<CollisionDetector>()) detector->SetEnabled(false);
    StopActivity(true, true);
    forceStopActivity = true;
}

// PlayerController::Update does not check ownership, so disabling the controller is what keeps
// this peer from moving a character that another peer owns. A disabled HealthManager also means no
// fall damage here.
void PlayerManager::SwitchOffRemoteComponents(bool includingController) {
    if (includingController && controller) controller->SetEnabled(false);
    if (attackHandler) attackHandler->SetEnabled(false);
    if (healthManager) healthManager->SetEnabled(false);
    if (auto* receiver = GetComponent<ImpactReceiver>()) receiver->SetEnabled(false);
    if (auto* detector = GetComponent<CollisionDetector>()) detector->SetEnabled(false);
}

void PlayerManager::Start() {
    StartCoroutine(StartSequence());
}

// Remote copies finish at once; the local one subscribes to the screens that interrupt play and
// waits for the end of the frame before it may move.
engine::Coroutine PlayerManager::StartSequence() {
    if (!isLocal) {
        gameObject().SetTag(Utils::OTHER_PLAYER_TAG);
        SwitchOffRemoteComponents(true);
        GetRangollBits();
        co_return;
    }
    gameObject().SetTag(Utils::PLAYER_TAG);
    if (!setupForWin) {
        // Bound to this component: the handlers go with it.
        if (ChatManager* chat = ChatManager::Instance().Get()) {
            // Chat passes true for keepCursorDisabled and so leaves the player status alone, while
            // the pause and session screens switch it to NOT_PLAYING. All three resume with
            // StopActivity(false, false), which does nothing while another of these screens is
            // still open.
            chat->onChatOpen.Add(this, [this] { StopActivity(true, true); });
            chat->onChatClose.Add(this, [this] { StopActivity(false, false); });
        }
        if (PauseManager* pause = PauseManager::Instance().Get()) {
            pause->onPause.Add(this, [this] { StopActivity(true, false); });
            pause->onResume.Add(this, [this] { StopActivity(false, false); });
        }
        if (RewardsManager* rewards = RewardsManager::Instance().Get()) {
            rewards->onSessionScreenActive.Add(this, [this] { StopActivity(true, false); });
            rewards->onSesstionScreenClosed.Add(this, [this] { StopActivity(false, false); });
        }
    }
    co_await engine::WaitForEndOfFrame();
    controllerMovementEnabled = true;
    // The own body casts only its shadow in first person, and the animator must keep running even
    // when the camera does not see the body.
    if (myAnimator) myAnimator->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    GetRangollBits();
    // Only a received spawn position moves the character: before it arrives the character stays
    // where the host placed it, never at the origin.
    if (spawnPosReceived_) transform().SetPosition(spawnPos);
}

// A dead player's outside focus follows the spine in full, which gives the spectator camera
// something to follow. While alive only the height is copied from the head, and only with the walk
// effect on, so x and z stay as they were.
void PlayerManager::Update() {
    if (isDead) {
        if (spineFocusOutside && spineFocusTransform)
            spineFocusOutside->SetPosition(spineFocusTransform->position());
        return;
    }
    if (cameraWalkEffect && headFocusOutside && headFocusTransform) {
        engine::Vector3 position = headFocusOutside->position();
        position.y = headFocusTransform->position().y;
        headFocusOutside->SetPosition(position);
    }
}

void PlayerManager::OnDestroy() {
    engine::Ref<PlayerManager>& local = Local();
    // Remote copies are destroyed too, so the slot is emptied only when it still points at this
    // one.
    if (local.Get() == this) local = {};
}

// One open window is enough to refuse a release. StopActivity and StopController ask this only
// when resuming; stopping is not refused.
bool PlayerManager::getBlockStatus() const {
    // A missing manager counts as not blocking.
    if (const ChatManager* chat = ChatManager::Instance().Get(); chat && chat->isChatting()) return true;
    if (const PauseManager* pause = PauseManager::Instance().Get(); pause && pause->isPaused) return true;
    if (const LobbyPlayersHandler* list = LobbyPlayersHandler::Instance().Get();
        list && list->isPlayerListWindowActive)
        return true;
    if (RewardsManager* rewards = RewardsManager::Instance().Get(); rewards && rewards->isSessionScreenActive)
        return true;
    return false;
}

// The player status is updated before the forced freeze is tested, so it can change while the
// three control flags stay as they are. A blocked release returns before either. For example,
// closing the chat during a pause changes nothing, and the later resume releases the player.
void PlayerManager::StopActivity(bool isStopped, bool keepCursorDisabled) {
    if (!isStopped) {
        if (getBlockStatus()) return;
        PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::PLAYING);
    } else if (!keepCursorDisabled) {
        PlayerStatus::UpdatePlayerStatus(PlayerStatus::Status::NOT_PLAYING);
    }
    if (forceStopActivity) return;
    if (controller) controller->stopActivity = isStopped;
    if (attackHandler) attackHandler->stopActivity = isStopped;
    if (FPVCameraController* look = fpvCamera.Get()) look->stopActivity = isStopped;
}

// Stops walking, jumping and crouching alone; attacking and looking around keep their own flags.
void PlayerManager::StopController(bool isStopped) {
    if (!isStopped && getBlockStatus()) return;
    if (controller) controller->stopActivity = isStopped;
}

// Lifts the freeze set in OnNetworkSpawn. If a blocking window is open at that moment,
// StopActivity leaves the controls stopped, and closing that window releases them.
void PlayerManager::EnableLocalPlayer() {
    if (playerCanvas) playerCanvas->SetActive(false);
    EnableFPV();
    if (FPVCameraController* look = fpvCamera.Get()) look->SetEnabled(true);
    // No settings screen has applied a field of view yet while it reads 0: keep the camera's own.
    if (mainCamera && GraphicsSettingsManager::current_fov() > 0)
        mainCamera->fieldOfView = GraphicsSettingsManager::current_fov();
    // Must be cleared before StopActivity, which would otherwise return without releasing the
    // controls.
    forceStopActivity = false;
    if (controller) controller->stopHeadController = false;
    StopActivity(false, false);
    if (healthManager) healthManager->EnableUI();
    ShowTouchControls(true);
}

void PlayerManager::UpdatePlayerName(const std::string& name) {
    gameObject().SetName(name);
    if (playerNameText) playerNameText->text = name;
}

// isTeleporting makes PlayerController skip its whole Update, so no move from the old place
// interferes while the new position settles. The network transform is used when there is one, so
// that the jump goes through the synchronisation; a plain transform change is the fallback.
void PlayerManager::TeleportPlayer(engine::Vector3 position, engine::Quaternion rotation) {
    if (controller) controller->isTeleporting = true;
    if (auto* sync = GetComponent<ClientNetworkTransform>())
        sync->Teleport(position, rotation, transform().localScale());
    else
        transform().SetPositionAndRotation(position, rotation);
    Invoke(
        "TurnOffTeleporting",
        [this] {
            if (controller) controller->isTeleporting = false;
        },
        kTeleportSettle);
}

void PlayerManager::SetHolderPose(bool holding) {
    if (myAnimator) myAnimator->SetBool("IsHoldingItem", holding);
}

void PlayerManager::SpectateOther() {
    SpectateHandOff::Of(app()).spectateRandomPlayer();
}

// Collects the limbs that ApplyRagdollTransforms works on later, so it has to run before a death.
// Inactive children are included because the rig may be switched off while the player lives.
// Clearing first lets it be called again without duplicates.
void PlayerManager::GetRangollBits() {
    ragdollColliders.clear();
    limbsRigidbodies.clear();
    engine::GameObject* rig = characterRig.Get();
    if (!rig) return;
    std::vector<engine::Collider*> colliders;
    rig->GetComponentsInChildren<engine::Collider>(colliders, true);
    for (engine::Collider* collider : colliders) ragdollColliders.emplace_back(*collider);
    std::vector<engine::Rigidbody*> bodies;
    rig->GetComponentsInChildren<engine::Rigidbody>(bodies, true);
    for (engine::Rigidbody* body : bodies) limbsRigidbodies.emplace_back(*body);
}

// The position may arrive before or after StartSequence gets past its wait. It is applied at once
// and also stored, so that the sequence can apply it again when it finishes.
void PlayerManager::RecieveSpawnPosRpc(engine::Vector3 pos) {
    NET_RPC_SEND(RecieveSpawnPosRpc, pos);
    spawnPos = pos;
    spawnPosReceived_ = true;
    transform().SetPosition(pos);
}

// Every copy marks the death and hides the name canvas, and a repeated call stops at the isDead
// test. Only on the peer whose client id matches does the rest run.
void PlayerManager::DieRpc(uint64_t cliendId) {
    NET_RPC_SEND(DieRpc, cliendId);
    if (isDead) return;
    isDead = true;
    if (playerCanvas) playerCanvas->SetActive(false);
    net::NetworkManager* network = GetNetworkManager();
    if (!network || network->LocalClientId() != cliendId) return;

    // The dead player's own peer: ragdoll everywhere, then hand the view to the spectator camera.
    SendRagdollTransformsRpc();
    if (MapManager* map = MapManager::Instance().Get(); map && map->showEliminatedScreenOnDie)
        map->ShowEliminatedScreen();
    StopActivity(true, true);
    EnableTPV();
    if (HealthManager* health = healthManager.Get()) {
        // Not every death comes from damage, so the health is set to 0 by hand and OnDamage is
        // called after it, in the same order as for fall damage.
        health->currentHealth = 0;
        health->OnDamage();
    }
    ShowTouchControls(false);
    if (InfoSideBar* sideBar = InfoSideBar::Instance().Get(); sideBar && sideBar->isSideBarActive())
        sideBar->HideSideBar();
    // The first-person camera is switched off before the spectator view takes over. That view
    // stays on the own body for five seconds, then moves to another player.
    if (FPVCameraController* look = fpvCamera.Get()) look->SetEnabled(false);
    if (spineFocusOutside) SpectateHandOff::Of(app()).spectateLocalPlayer(*spineFocusOutside);
    Invoke(
        "SpectateOther", [this] { SpectateOther(); }, kSpectateOtherDelay);
}

void PlayerManager::SendRagdollTransformsRpc() {
    NET_RPC_SEND(SendRagdollTransformsRpc);
    // The host's death call always comes first; a ragdoll for a living player is refused.
    if (!isDead) {
        // A refusal is reported only on copies that are not the owner's; on the owner's own peer
        // the call is dropped silently.
        if (net::NetworkManager* network = GetNetworkManager(); network && !IsOwner())
            network->Context().Reject(OwnerClientId(), [&] {
                return "SendRagdollTransformsRpc for a living player " + gameObject().name() + " ignored";
            });
        return;
    }
    ApplyRagdollTransforms();
}

// The capsule and the animator go off first, because both would otherwise keep driving the body
// against the limbs' physics.
void PlayerManager::ApplyRagdollTransforms() {
    if (characterController) characterController->SetEnabled(false);
    if (myAnimator) myAnimator->SetEnabled(false);
    // The owner simulates the limbs; the other peers keep theirs kinematic and follow the limbs'
    // network transforms, so the two never fight over a limb.
    const bool simulates = IsOwner();
    // A rig kept inactive while the character lived wakes now.
    if (characterRig) characterRig->SetActive(true);
    // References whose limb has since been destroyed are skipped. Example: on the owner
    // isKinematic becomes false and physics moves the limb; elsewhere it becomes true and the
    // enabled network transform moves it.
    for (const auto& body : limbsRigidbodies) {
        if (!body) continue;
        body->SetEnabled(true);
        body->SetIsKinematic(!simulates);
        if (auto* sync = body->GetComponent<ClientNetworkTransform>()) sync->SetEnabled(true);
    }
    for (const auto& collider : ragdollColliders)
        if (collider) collider->SetEnabled(true);
}

void PlayerManager::Kill() {
    if (!IsServer()) return;  // the host's copy decides these deaths
    if (NetworkGameManager* game = NetworkGameManager::Instance().Get()) game->KillPlayer(OwnerClientId());
}

// isUnderPool is updated even for a dead player, ahead of the early return. Water comes first and
// kills whatever else is true. A die trigger entered while in a pool raises the pool event instead
// of killing; entered outside a pool, it kills.
void PlayerManager::OnTriggerEnter(engine::Collider& other) {
    if (other.CompareTag(Utils::POOL_TRIGGER_TAG)) isUnderPool = true;
    const bool water = other.CompareTag(Utils::WATER_TRIGGER_TAG);
    const bool die = other.CompareTag(Utils::DIE_TRIGGER_TAG);
    const bool pool = other.CompareTag(Utils::POOL_TRIGGER_TAG);
    if (!(water || die || pool) || isDead) return;
    if (water) {
        // The event is raised on whichever copy sees the trigger, whereas Kill goes no further
        // unless this is the host.
        OnFallUnderWater.Raise();
        Kill();
        return;
    }
    if (isUnderPool) {
        OnFallUnderPool.Raise();
        return;
    }
    Kill();
}

void PlayerManager::OnTriggerExit(engine::Collider& other) {
    if (other.CompareTag(Utils::POOL_TRIGGER_TAG)) isUnderPool = false;
}

void PlayerManager::EnableOutline(engine::Color color) {
    if (!outline) return;
    outline->color = color;
    outline->SetEnabled(true);
}

void PlayerManager::DisableOutline() {
    if (outline) outline->SetEnabled(false);
}

// In first person the own body only casts its shadow, so it does not fill the own camera.
void PlayerManager::EnableFPV() {
    if (skinRenderer) skinRenderer->shadowCastingMode = engine::ShadowCastingMode::ShadowsOnly;
}

// Used at death, so that the spectator view shows the body and not just its shadow.
void PlayerManager::EnableTPV() {
    if (skinRenderer) skinRenderer->shadowCastingMode = engine::ShadowCastingMode::On;
}

void PlayerManager::PlayHitParticle() {
    if (hitParticle) hitParticle->Play();
}
// The aim indicator and the on-screen controls: shown when control is handed over (the controls
// only on touch platforms), hidden at death.
void PlayerManager::ShowTouchControls(bool shown) {
    TouchControls* touch = TouchControls::Instance().Get();
    if (!touch) return;
    // The aim indicator follows the argument on all platforms; the touch condition applies to the
    // buttons and stick alone.
    if (engine::GameObject* aim = touch->aimUI.Get()) aim->SetActive(shown);
    touch->ControlsStatus(shown && Utils::isTouchControls());
}
