#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"

// Carried by each in-match touch control: when it starts and whenever it is enabled, it moves the
// control to the position the layout editor last applied for it (MobileControlsHandler's loaded
// positions). A position still zero (no editor has applied one yet) keeps the design position. It
// sets no anchors.
class UIPositionFixer : public engine::Behaviour {
public:
    enum class BUTTON { JOYSTICK = 0, SPRINT = 1, JUMP = 2, CROUCH = 3 };

    BUTTON button = BUTTON::JOYSTICK;
    engine::Ref<engine::RectTransform> rectTransform;  // taken on first use

    void Start() override;
    void OnEnable() override;

private:
    void Apply();
};
