#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "game/settings/LocalPreferences.h"

class View;

// The first-run guide to the controls, shown the first time the player presses play: on touch
// devices its pictures appear one by one, elsewhere the keyboard guide panel opens. It counts as
// shown once the last picture is up or the guide was closed, and is never shown again.
class ControlsGuide : public engine::Behaviour {
public:
    static constexpr const char* GUIDE_KEY = LocalPreferences::GUIDE_KEY.key;

    engine::Ref<View> touchControlsGuidePanel, keyboardControlsGuidePanel;
    std::vector<engine::Ref<engine::GameObject>> guides;  // the touch guide's pictures, in order
    float waitTimeForEachGuide = 1;                       // seconds between two pictures

    // The play button: shows the guide while it has never been shown.
    void OnPlayButtonClicked();
    void ShowGuide();
    // The guide's close button.
    void CloseGuide();

private:
    engine::Coroutine StartTouchControlsGuide();
    void MarkShown();

    engine::CoroutineHandle touchGuide_;
};
