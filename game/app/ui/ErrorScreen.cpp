/*
 * Passes an error held by GameLife into two labels and a panel when the object starts;
 * ShowErrorWindow can also be called directly and skips whichever references are null.
 */
#include "game/app/ui/ErrorScreen.h"

#include "game/app/GameLife.h"
#include "game/app/Registration.h"

engine::Ref<ErrorScreen>& ErrorScreen::Instance() {
    return engine::App::Current().Instance<ErrorScreen>();
}

void ErrorScreen::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ErrorScreen::Start() {
    if (!GameLife::showError()) return;
    ShowErrorWindow(GameLife::errorTitle(), GameLife::errorDescription());
    // Cleared once shown, so that the next start does not show the same error again.
    GameLife::ClearErrors();
}

void ErrorScreen::ShowErrorWindow(const std::string& title, const std::string& description) {
    if (auto* label = errorTitle.Get()) label->text = title;
    if (auto* label = errorDescription.Get()) label->text = description;
    if (auto* panel = ErrorPanel.Get()) panel->Show();
}
