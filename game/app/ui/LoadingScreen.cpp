/*
 * Drives one View as a waiting panel. A fresh opening switches the cancel button off, so a caller
 * that wants the button calls CancelButtonStatus(true) after ShowLoadingScreen, not before it.
 */
#include "game/app/ui/LoadingScreen.h"

#include "game/app/Registration.h"
#include "game/app/ui/Toast.h"

engine::Ref<LoadingScreen>& LoadingScreen::Instance() {
    return engine::App::Current().Instance<LoadingScreen>();
}

void LoadingScreen::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void LoadingScreen::ShowLoadingScreen(const std::string& loadingString, bool forceShow) {
    if (Toast::isShowing()) Toast::Dismiss();
    View* panel = loadingPanel.Get();
    // Tested before the panel is shown: both show calls activate it at once, and the test could
    // then no longer tell a fresh opening from a text change.
    if (panel && !panel->gameObject().activeSelf()) {
        if (auto* button = cancelSessionButton.Get()) button->SetActive(false);
    }
    if (panel) {
        if (forceShow)
            panel->ForceShow();
        else
            panel->Show();
    }
    if (auto* text = loadingText.Get()) text->text = loadingString;
}

void LoadingScreen::HideLoadingScreen() {
    if (auto* panel = loadingPanel.Get()) panel->Hide();
}

void LoadingScreen::CancelButtonStatus(bool value) {
    if (auto* button = cancelSessionButton.Get()) button->SetActive(value);
}
