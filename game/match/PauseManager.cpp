/*
 * Drives the pause menu from polled Escape presses. Opening shows the panel, frees the cursor and
 * raises onPause; closing locks the cursor at once but leaves it to the panel's close callback to
 * clear isPaused and raise onResume. Leaving is a coroutine that first awaits the player's removal
 * from the lobby, then stops the session if it still runs.
 */
#include "game/match/PauseManager.h"

#include "engine/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Cursor.h"
#include "game/app/Registration.h"
#include "game/app/ads/InterstitialAds.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/View.h"
#include "game/match/ConnectionManager.h"
#include "game/match/NetworkGameManager.h"
#include "net/NetworkManager.h"

namespace {
void PlayClick() {
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
}
void Cursor(engine::App& app, bool free) {
    app.cursor().visible = free;
    app.cursor().lockState = free ? engine::CursorLockMode::None : engine::CursorLockMode::Locked;
}
}  // namespace

engine::Ref<PauseManager>& PauseManager::Instance() {
    return engine::App::Current().Instance<PauseManager>();
}

void PauseManager::Awake() {
    if (RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) AllowPausing = false;
}

void PauseManager::OnDestroy() {
    // A duplicate that lost the registration gets here too, so the reference is emptied only when
    // it points at this component.
    engine::Ref<PauseManager>& instance = app().Instance<PauseManager>();
    if (instance.Get() == this) instance = {};
}

void PauseManager::Start() {
    isPaused = false;
}

void PauseManager::Update() {
    if (!app().input().GetKeyDown(engine::KeyCode::Escape) || !AllowPausing) return;
    if (!isPaused) {
        PauseGame();
        return;
    }
    // Escape leaves the pause menu up while the settings panel is open; a missing settings panel
    // counts as closed.
    const View* settings = settingsPanel.Get();
    if (!(settings && settings->isOpen())) ResumeGame();
}

void PauseManager::PauseGame() {
    PlayClick();
    if (View* panel = pausePanel.Get()) panel->Show();
    Cursor(app(), true);
    isPaused = true;
    onPause.Raise();
}

void PauseManager::ResumeGame() {
    PlayClick();
    if (View* panel = pausePanel.Get()) {
        // Set before Hide, so the callback is in place however soon the panel closes. Until it
        // runs, isPaused stays true and another Escape comes back here instead of reopening the
        // menu.
        panel->onClose = [this] {
            isPaused = false;
            onResume.Raise();
        };
        panel->Hide();
    }
    Cursor(app(), false);
}

// Doesn't wait for the panel's callback: isPaused is false on return, and onResume is raised even
// if the game was not paused.
void PauseManager::ForceResume() {
    if (View* panel = pausePanel.Get()) panel->ForceHide();
    isPaused = false;
    onResume.Raise();
    Cursor(app(), false);
}

engine::Task<void> PauseManager::LeaveGame() {
    // Once per session, and only while one runs.
    net::NetworkManager* network = net::NetworkManager::Singleton();
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    if (leaving_ || !connection || !network || !(network->IsServer() || network->IsClient())) co_return;
    // Set before the first suspension, so a second call during the lobby request stops at the
    // check above.
    leaving_ = true;
    PlayClick();
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->ShowLoadingScreen("Leaving Game");
    engine::Ref<ConnectionManager> session(*connection);
    engine::Ref<net::NetworkManager> networking(*network);
    if (NetworkGameManager* match = NetworkGameManager::Instance().Get())
        co_await match->RemovePlayerFromLobby(NetworkGameManager::localPlayerAuthId());
    // The scene, this component and the session may all be gone by now: only what is still there
    // is touched, and a session that has ended already is not stopped again.
    ConnectionManager* stillThere = session.Get();
    net::NetworkManager* stillNetworking = networking.Get();
    if (!stillThere || !stillNetworking || !(stillNetworking->IsServer() || stillNetworking->IsClient()))
        co_return;
    stillThere->StopSession(true);
    if (InterstitialAds* ads = InterstitialAds::Instance().Get()) ads->ShowAdRandom();
}
