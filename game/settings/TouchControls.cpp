#include "game/settings/TouchControls.h"

#include "engine/App.h"
#include "game/app/Registration.h"
#include "game/player/FPVCameraController.h"
#include "game/player/TouchCine.h"
#include "game/player/TouchField.h"

engine::Ref<TouchControls>& TouchControls::Instance() {
    return engine::App::Current().Instance<TouchControls>();
}

void TouchControls::Awake() {
    RegisterFirstInstance(*this);
}

void TouchControls::Start() {
    SetSensitivity();
}

void TouchControls::SetSensitivity() {
    if (FPVCameraController* fpv = fpvCamController.Get()) {
        fpv->sensX = sensX;
        fpv->sensY = sensY;
    }
    if (TouchCine* cine = cineCamController.Get()) {
        cine->sensX = sensX;
        cine->sensY = sensY;
    }
}

void TouchControls::ControlsStatus(bool value) {
    if (TouchField* field = touchField.Get()) field->allowTouchControls = value;
    if (engine::GameObject* controls = touchControlUIs.Get()) controls->SetActive(value);
}

void TouchControls::EnableTouchFieldOnly() {
    if (engine::GameObject* controls = touchControlUIs.Get()) {
        for (engine::Transform* child : controls->transform().children())
            child->gameObject().SetActive(false);
        controls->SetActive(true);
    }
    if (TouchField* field = touchField.Get()) {
        field->gameObject().SetActive(true);
        field->allowTouchControls = true;
    }
}

void TouchControls::OnButtonClick(const engine::Button* button, bool isUsed) {
    if (!button) return;
    const engine::Color colour = isUsed ? usedColor : unUsedColor;
    auto paint = [&](engine::Image* outline, engine::Text* label) {
        if (outline) outline->color = colour;
        if (label) label->color = colour;
    };
    if (button == sprintButton.Get())
        paint(sprintButtonOutline.Get(), sprintButtonText.Get());
    else if (button == crouchButton.Get())
        paint(crouchButtonOutline.Get(), crouchButtonText.Get());
}
