/*
 * Points the spectator camera at a player still in the round and moves it on request. A random
 * pick or a left/right switch takes a fresh id list from the roster, chooses currentIndex in it
 * and passes the id to WatchPlayer, which resolves the focus point and aims the camera. Update
 * watches for that focus point disappearing and reads the mouse on non-touch devices. The player
 * object reaches this code through hand-off callbacks installed in Awake and removed in OnDestroy.
 */
#include "game/match/SpectateManager.h"

#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/PlayerManager.h"
#include "game/player/SpectateHandOff.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkObject.h"

namespace {
constexpr const char* kSpectatorCameraTag = "TPV Camera";

void FieldOnly() {
    if (TouchControls* touch = TouchControls::Instance().Get()) touch->EnableTouchFieldOnly();
}
}  // namespace

engine::Ref<SpectateManager>& SpectateManager::Instance() {
    return engine::App::Current().Instance<SpectateManager>();
}

void SpectateManager::Awake() {
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    SpectateHandOff& handOff = SpectateHandOff::Of(app());
    // The callbacks capture this, so they must not outlive the instance; OnDestroy empties both
    // slots.
    handOff.spectateLocalPlayer = [this](engine::Transform& t) { SpectateLocalPlayer(t); };
    handOff.spectateRandomPlayer = [this] { SpectateRandomPlayer(); };
}

void SpectateManager::OnDestroy() {
    engine::Ref<SpectateManager>& instance = app().Instance<SpectateManager>();
    // A duplicate never filled the hand-off, so it must not clear the slots that belong to the
    // registered instance.
    if (instance.Get() != this) return;
    instance = {};
    SpectateHandOff& handOff = SpectateHandOff::Of(app());
    handOff.spectateLocalPlayer = nullptr;
    handOff.spectateRandomPlayer = nullptr;
}

void SpectateManager::Start() {
    enableSpectate = false;
    playerDataHandler = PlayerDataHandler::Instance();
    touchControls = Utils::isTouchControls();
    // The camera found by tag is only a fallback for a reference that was not already set.
    if (!thirdPersonCamera)
        if (engine::GameObject* tagged = app().FindWithTag(kSpectatorCameraTag))
            if (auto* camera = tagged->GetComponent<engine::FreeLookCamera>())
                thirdPersonCamera = engine::Ref<engine::FreeLookCamera>(*camera);
}

void SpectateManager::ShowButtons(bool show) {
    if (engine::Button* right = rightButton.Get()) right->gameObject().SetActive(show);
    if (engine::Button* left = leftButton.Get()) left->gameObject().SetActive(show);
}

// Position and aim share one target; the camera is enabled last, once both are set.
void SpectateManager::Follow(engine::GameObject& target) {
    engine::FreeLookCamera* camera = thirdPersonCamera.Get();
    if (!camera) return;
    camera->follow = engine::Ref<engine::GameObject>(target);
    camera->lookAt = engine::Ref<engine::GameObject>(target);
    camera->SetEnabled(true);
}

void SpectateManager::SpectateRandomPlayer() {
    const PlayerDataHandler* roster =
        playerDataHandler ? playerDataHandler.Get() : PlayerDataHandler::Instance().Get();
    const std::vector<uint64_t> ids =
        roster ? roster->GetNonQualifiedAlivePlayerIdList() : std::vector<uint64_t>{};
    ShowButtons(false);
    // With nobody left to watch, the buttons stay hidden and enableSpectate is not raised, so this
    // call doesn't activate Update.
    if (ids.empty()) return;
    if (ids.size() > 1) ShowButtons(true);
    enableSpectate = true;
    FieldOnly();
    if (View* panel = spectatePanel.Get()) panel->Show();
    // Lowered until WatchPlayer succeeds; if the chosen player has no usable focus point, Update
    // stays idle.
    isSpectating = false;
    // The upper bound is exclusive: three ids give an index of 0, 1 or 2.
    currentIndex = app().random().Range(0, static_cast<int>(ids.size()));
    WatchPlayer(ids[static_cast<size_t>(currentIndex)]);
}

void SpectateManager::WatchPlayer(uint64_t clientId) {
    PlayerDataHandler* roster =
        playerDataHandler ? playerDataHandler.Get() : PlayerDataHandler::Instance().Get();
    net::NetworkObject* object = roster ? roster->GetPlayerObject(clientId) : nullptr;
    PlayerManager* player = object ? object->GetComponent<PlayerManager>() : nullptr;
    engine::Transform* focus = player ? player->spineFocusOutside.Get() : nullptr;
    // Any missing link, from roster to focus point, ends here with the camera and isSpectating
    // unchanged, so a failed switch keeps the current view.
    if (!focus) return;
    currentPlayerTransform = engine::Ref<engine::GameObject>(focus->gameObject());
    Follow(focus->gameObject());
    isSpectating = true;
    Utils::DebugLog("Spectating " + player->gameObject().name());
    // The click handlers are added once, on the first successful watch; adding them for each
    // player would make one press switch several times.
    if (initialSetup) return;
    initialSetup = true;
    if (touchControls) {
        if (engine::Button* right = rightButton.Get())
            right->onClick.Add(this, [this] { TogglePlayerRight(); });
        if (engine::Button* left = leftButton.Get()) left->onClick.Add(this, [this] { TogglePlayerLeft(); });
    } else {
        ShowButtons(false);
    }
}

void SpectateManager::TogglePlayerLeft() {
    Switch(false);
}

void SpectateManager::TogglePlayerRight() {
    Switch(true);
}

// Left wraps from the first player to the last, right from the last to the first.
void SpectateManager::Switch(bool right) {
    const PlayerDataHandler* roster = playerDataHandler.Get();
    const std::vector<uint64_t> ids =
        roster ? roster->GetNonQualifiedAlivePlayerIdList() : std::vector<uint64_t>{};
    ShowButtons(false);
    if (ids.empty()) return;
    const int n = static_cast<int>(ids.size());
    if (n > 1) ShowButtons(true);
    if (right)
        currentIndex = (currentIndex >= 0 && currentIndex + 1 < n) ? currentIndex + 1 : 0;
    else
        currentIndex = (currentIndex >= 1 && currentIndex <= n - 1) ? currentIndex - 1 : n - 1;
    WatchPlayer(ids[static_cast<size_t>(currentIndex)]);
}

// Doesn't raise isSpectating, so following the local player doesn't by itself turn on switching in
// Update.
void SpectateManager::SpectateLocalPlayer(engine::Transform& localPlayer) {
    FieldOnly();
    Follow(localPlayer.gameObject());
}

void SpectateManager::TurnOffSpectate() {
    if (View* panel = spectatePanel.Get()) panel->ForceHide();
}

void SpectateManager::Update() {
    if (!enableSpectate || !isSpectating || isNoActivePlayers) return;
    // WatchPlayer set this before raising isSpectating, so an empty reference means the watched
    // focus point is gone. A player who has merely qualified stays in view while that point
    // exists.
    if (!currentPlayerTransform) {
        const PlayerDataHandler* roster = playerDataHandler.Get();
        if (!roster || roster->GetNonQualifiedAlivePlayerIdList().empty()) {
            // Stops further updates at the guard above, instead of querying the roster every
            // frame.
            isNoActivePlayers = true;
            ShowButtons(false);
        } else {
            SpectateRandomPlayer();
        }
        return;
    }
    // Touch devices switch through the button handlers, so mouse input is not read there.
    if (touchControls) return;
    // If both buttons go down in the same frame, only the left switch happens.
    if (app().input().GetKeyDown(engine::KeyCode::Mouse0))
        TogglePlayerLeft();
    else if (app().input().GetKeyDown(engine::KeyCode::Mouse1))
        TogglePlayerRight();
}
