#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

class View;
class TouchField;
class TouchCine;
class FPVCameraController;

// The scene's on-screen controls for phones: the movement stick, the sprint, jump, crouch and ready
// buttons, the look area, the health bar, the hurt overlay, the aim indicator and the crosshair,
// with the look sensitivity. Movement and look code read the controls from here (Instance()).
class TouchControls : public engine::Behaviour {
public:
    // The first live instance of the App (registered when it wakes).
    static engine::Ref<TouchControls>& Instance();

    float sensX = 2;  // look sensitivity: a multiplier for the first-person camera, a divisor for
    float sensY = 2;  // the spectator camera's touch input
    engine::Ref<engine::Slider> healthSlider;
    engine::Ref<engine::Text> healthSliderText;
    engine::Ref<View> damageHurtUI;
    engine::Ref<engine::GameObject> crosshair;
    engine::Ref<engine::RectTransform> leftControlsRect, rightControlsRect;
    engine::Ref<engine::GameObject> touchControlUIs;  // parent of every on-screen control
    engine::Ref<engine::GameObject> aimUI;
    engine::Ref<TouchCine> cineCamController;
    engine::Ref<FPVCameraController> fpvCamController;
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<TouchField> touchField;
    engine::Ref<engine::Button> jumpButton, sprintButton, crouchButton, readyButton;
    engine::Ref<engine::Image> sprintButtonOutline, crouchButtonOutline;  // toggle indication
    engine::Ref<engine::Text> sprintButtonText, crouchButtonText;
    engine::Color usedColor = engine::Color::white();
    engine::Color unUsedColor = engine::Color::gray();
    bool overrideTouch = false;  // not read by any behaviour

    // Copies sensX and sensY into the first-person camera and the spectator camera's touch input
    // (runs when the panel starts).
    void SetSensitivity();
    // Touch processing of the look area on or off, and the controls shown or hidden with it.
    void ControlsStatus(bool value);
    // Only the look area: every control hidden, their parent and the look area shown, touch
    // processing on (spectating).
    void EnableTouchFieldOnly();
    // The sprint or crouch toggle was switched: colour its outline and label (usedColor when on,
    // unUsedColor when off). Any other button is ignored.
    void OnButtonClick(const engine::Button* button, bool isUsed);

    void Awake() override;
    void Start() override;
};
