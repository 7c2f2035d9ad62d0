/*
 * Registers the scene's touch controls as the App's instance, shows or hides them through their
 * common parent, and colours the sprint and crouch toggles. Registration happens in Awake, while
 * MobileControlsHandler looks the instance up in its Start.
 */
#include "game/settings/TouchControls.h"

#include "engine/App.h"
#include "game/app/Registration.h"

engine::Ref<TouchControls>& TouchControls::Instance() {
    return engine::App::Current().Instance<TouchControls>();
}

void TouchControls::Awake() {
    RegisterFirstInstance(*this);
}

void TouchControls::Start() {
    SetSensitivity();
}

void TouchControls::SetSensitivity() {}

void TouchControls::ControlsStatus(bool value) {
    if (engine::GameObject* controls = touchControlUIs.Get()) controls->SetActive(value);
}

void TouchControls::EnableTouchFieldOnly() {
    engine::GameObject* controls = touchControlUIs.Get();
    if (!controls) return;
    for (engine::Transform* child : controls->transform().children()) child->gameObject().SetActive(false);
    controls->SetActive(true);
}

void TouchControls::OnButtonClick(const engine::Button* button, bool isUsed) {
    // Needed before the comparisons below: a null button would otherwise equal an unset
    // sprintButton and recolour its outline and label.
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
