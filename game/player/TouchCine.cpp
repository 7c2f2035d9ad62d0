/*
 * Answers the camera rig's axis queries from whichever input is in use. With no finger on the
 * screen the engine's own axis value passes through; otherwise the look delta last computed by the
 * touch field is divided by the sensitivity.
 */
#include "game/player/TouchCine.h"

#include <string>

#include "engine/App.h"
#include "engine/camera/CameraInputAxis.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "game/player/TouchField.h"
#include "game/settings/TouchControls.h"

void TouchCine::Start() {
    TakeTouchField();
    engine::CameraInputAxis::Of(app()).Install(
        *this, [this](std::string_view axis) { return HandleAxisInputDelegate(axis); });
}

void TouchCine::OnDestroy() {
    // Only removes the hook while it is still this component's.
    engine::CameraInputAxis::Of(app()).Uninstall(*this);
}

float TouchCine::HandleAxisInputDelegate(std::string_view axisName) {
    if (!enableCamMovement) return 0;
    const engine::Input& input = app().input();
    if (input.touchCount() == 0) return input.GetAxis(axisName);
    const TouchField* field = touchField.Get();
    // A larger divisor slows the look: a delta of 12 with sensX 4 gives 3. A missing field or a
    // zero divisor gives 0.
    if (axisName == MOUSE_X) return field && sensX != 0 ? field->TouchDeltaPosition.x / sensX : 0.0f;
    if (axisName == MOUSE_Y) return field && sensY != 0 ? field->TouchDeltaPosition.y / sensY : 0.0f;
    app().log().Error("Input <" + std::string(axisName) + "> not recognized.");
    return 0;
}

void TouchCine::TakeTouchField() {
    if (TouchControls* touch = TouchControls::Instance().Get()) touchField = touch->touchField;
}
