/*
 * Adds up look input into a target pitch and yaw, eases currentRotation towards them and writes
 * the result to the camera together with the follow target's position. Start chooses between touch
 * and pointer input once.
 */
#include "game/player/FPVCameraController.h"

#include <cmath>

#include "engine/App.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "game/app/Utils.h"
#include "game/player/TouchField.h"
#include "game/settings/TouchControls.h"

// Sets the target and the shown rotation together, so the view starts at this yaw instead of
// easing round to it.
void FPVCameraController::SetInitialYRotation(float yaw) {
    yRotation = yaw;
    currentRotation = engine::Vector3(xRotation, yaw, 0);
}

void FPVCameraController::Start() {
    TakeTouchField();
    moveFromTouch = Utils::isTouchControls();
    if (!mainCamera) mainCamera = engine::Ref<engine::Camera>(engine::Camera::main());
}

void FPVCameraController::LateUpdate() {
    engine::Transform* target = followTargetTransform.Get();
    if (!target) return;
    engine::Vector2 raw;
    if (moveFromTouch) {
        if (TouchField* field = touchField.Get()) raw = field->TouchDeltaPosition;
    } else {
        const engine::Input& input = app().input();
        raw = engine::Vector2(input.GetAxis(MOUSE_X), input.GetAxis(MOUSE_Y));
    }
    // Stopping only zeroes the input: the camera still follows the head and finishes its easing.
    const float dx = stopActivity ? 0.0f : sensX * raw.x;
    const float dy = stopActivity ? 0.0f : sensY * raw.y;
    yRotation += dx;
    // Pitch is held within its limits, so -65 with dy 10 stops at -70; yaw runs on without
    // wrapping, which spares the Lerp a jump at a full turn.
    xRotation = engine::Mathf::Clamp(xRotation - dy, minVLimit, maxVLimit);
    mouseSpeed = allowMouseSpeedCalculation ? std::sqrt(dx * dx + dy * dy) : 0.0f;
    // Speed 5 with a 0.02 second frame covers a tenth of the remaining angle; the clamp stops a
    // long frame from overshooting.
    const float t = engine::Mathf::Clamp01(smoothSpeed * app().time().deltaTime);
    currentRotation = engine::Vector3::Lerp(currentRotation, engine::Vector3(xRotation, yRotation, 0), t);
    if (engine::Camera* camera = mainCamera.Get()) {
        camera->transform().SetPositionAndRotation(target->position(),
                                                   engine::Quaternion::Euler(currentRotation));
    }
}

void FPVCameraController::TakeTouchField() {
    if (TouchControls* touch = TouchControls::Instance().Get()) touchField = touch->touchField;
}
