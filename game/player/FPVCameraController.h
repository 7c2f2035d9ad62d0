#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Vector3.h"
#include "game/player/TransformRef.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

class TouchField;

// The own player's first-person look: on the scene object tagged "FPV Camera", it turns the main
// camera by the pointer axes or the touch look area and places it at the player's head. It runs
// after the frame's updates, once the head has moved.
class FPVCameraController : public engine::Behaviour {
public:
    static constexpr const char* MOUSE_X = "Mouse X";
    static constexpr const char* MOUSE_Y = "Mouse Y";

    float smoothSpeed = 5;  // per second
    TransformRef followTargetTransform;
    float minVLimit = -70;  // degrees
    float maxVLimit = 70;
    engine::Ref<engine::Camera> mainCamera;
    bool allowMouseSpeedCalculation = false;
    float speedThreshold = 10;
    float sensX = 1;  // written by the touch controls' sensitivity settings
    float sensY = 1;
    float xRotation = 0;  // target pitch, degrees
    float yRotation = 0;  // target yaw
    engine::Vector3 currentRotation;
    engine::Ref<TouchField> touchField;
    bool stopActivity = false;
    float mouseSpeed = 0;
    bool moveFromTouch = false;

    void SetInitialYRotation(float yaw);

    void Start() override;
    void LateUpdate() override;

private:
    void TakeTouchField();
};
