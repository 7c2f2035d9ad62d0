/*
 * Flips isExit on Escape and makes the panel follow it. Quitting goes through the panel's onClose
 * slot, so the application ends only after the close animation has played.
 */
#include "game/app/ui/ExitWindowHandler.h"

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/app/Registration.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/ViewManager.h"

engine::Ref<ExitWindowHandler>& ExitWindowHandler::Instance() {
    return engine::App::Current().Instance<ExitWindowHandler>();
}

void ExitWindowHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ExitWindowHandler::Update() {
    if (!app().input().GetKeyDown(engine::KeyCode::Escape)) return;
    View* panel = exitPanel.Get();
    bool panelOpen = panel && panel->gameObject().activeSelf();
    ViewManager* manager = ViewManager::Instance().Get();
    bool menuCurrent = manager && manager->isCurrentViewMenu();
    // An open panel must still react to Escape when the menu is not the current view, or the key
    // could not close it.
    if (!menuCurrent && !panelOpen) return;
    isExit = !isExit;
    if (auto* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
    if (!panel) return;
    if (isExit)
        panel->Show();
    else
        panel->Hide();
}

void ExitWindowHandler::ExitGame() {
    View* panel = exitPanel.Get();
    if (!panel) return;
    // Filled before Hide, because CloseComplete calls the slot at the end of the tween.
    panel->onClose.Set(this, [this] { app().application().Quit(); });
    panel->Hide();
}

void ExitWindowHandler::CancelExit() {
    // Without this reset the next Escape would flip isExit to false and hide a closed panel
    // instead of opening it.
    isExit = false;
    if (auto* panel = exitPanel.Get()) panel->Hide();
}
