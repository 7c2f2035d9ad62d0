#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// The panel that covers a wait for a service, with a status text and an optional cancel button.
// The first instance registers.
class LoadingScreen : public engine::Behaviour {
public:
    static engine::Ref<LoadingScreen>& Instance();

    engine::Ref<View> loadingPanel;
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::GameObject> cancelSessionButton;  // optional; its action is scene wiring

    void Awake() override;

    // Dismisses a toast, hides the cancel button when the panel was closed (an open panel keeps the
    // button as it is), shows the panel (at once when forceShow) and sets the text.
    void ShowLoadingScreen(const std::string& loadingString, bool forceShow = false);
    void HideLoadingScreen();
    void CancelButtonStatus(bool value);
};
