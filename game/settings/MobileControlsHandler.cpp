/*
 * Loads, previews, mirrors and stores the touch layout. Start gathers the control rects, then
 * records the bounds' original anchors and the design positions before stored values are applied,
 * because flipping and resetting work from those originals. Loaded, dragged, mirrored and reset
 * positions all go through the four position methods into ApplyPosition, which keeps the editor
 * copy, the in-match control and the App-wide loaded position equal. The saveSettings argument
 * decides whether a value is also written to the preferences.
 */
#include "game/settings/MobileControlsHandler.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"
#include "game/settings/DraggableUI.h"
#include "game/settings/TouchControls.h"

namespace {

// The layout the editor last applied, kept for the App's whole run.
struct LoadedPositions {
    engine::Vector2 joystick, sprint, jump, crouch;
};

LoadedPositions& Loaded() {
    return engine::App::Current().Slot<LoadedPositions>();
}

// Passes a missing control on as null, so its main_ reference stays empty and later steps skip it.
engine::RectTransform* RectOf(engine::Behaviour* control) {
    return control ? control->gameObject().GetComponent<engine::RectTransform>() : nullptr;
}

// Anchors a control at one bottom corner (both anchors there), x mirrored to that corner's side.
void AnchorAtCorner(engine::RectTransform& rect, float cornerX) {
    rect.SetAnchorMin({cornerX, 0});
    rect.SetAnchorMax({cornerX, 0});
    const engine::Vector2 position = rect.anchoredPosition();
    // Starting from |x| makes the result independent of the current side: x = -150 becomes 150 at
    // the left corner and stays -150 at the right one. Repeating the call changes nothing more.
    const float x = std::fabs(position.x);
    rect.SetAnchoredPosition({cornerX == 0 ? x : -x, position.y});
}

void SetAnchors(engine::RectTransform* rect, engine::Vector2 min, engine::Vector2 max) {
    if (!rect) return;
    rect->SetAnchorMin(min);
    rect->SetAnchorMax(max);
}

}  // namespace

engine::Ref<MobileControlsHandler>& MobileControlsHandler::Instance() {
    return engine::App::Current().Instance<MobileControlsHandler>();
}

engine::Vector2& MobileControlsHandler::joystickLoadedPos() {
    return Loaded().joystick;
}
engine::Vector2& MobileControlsHandler::sprintButtonLoadedPos() {
    return Loaded().sprint;
}
engine::Vector2& MobileControlsHandler::jumpButtonLoadedPos() {
    return Loaded().jump;
}
engine::Vector2& MobileControlsHandler::crouchButtonLoadedPos() {
    return Loaded().crouch;
}

void MobileControlsHandler::Awake() {
    RegisterFirstInstance(*this);
}

void MobileControlsHandler::Start() {
    SetupUI();
    LoadSettings();
}

void MobileControlsHandler::SetupUI() {
    // In a scene without touch controls this block is skipped, and the editor then works on its
    // own copies.
    if (TouchControls* touch = TouchControls::Instance().Get()) {
        main_joyStick = engine::Ref<engine::RectTransform>(RectOf(touch->joystick.Get()));
        main_sprint_button = engine::Ref<engine::RectTransform>(RectOf(touch->sprintButton.Get()));
        main_jump_button = engine::Ref<engine::RectTransform>(RectOf(touch->jumpButton.Get()));
        main_crouch_button = engine::Ref<engine::RectTransform>(RectOf(touch->crouchButton.Get()));
    }
    auto add = [](std::vector<engine::Ref<engine::RectTransform>>& group,
                  const engine::Ref<engine::RectTransform>& rect) {
        if (rect) group.push_back(rect);
    };
    // An editor copy and its in-match control share a group, so one pass in ApplyFlipSettings
    // re-anchors both. The groups are appended to, not rebuilt: a second call would list each rect
    // twice.
    add(leftButtons, demoJoystickUI);
    add(leftButtons, main_joyStick);
    add(rightButtons, demoSprintUI);
    add(rightButtons, main_sprint_button);
    add(rightButtons, demoJumpUI);
    add(rightButtons, main_jump_button);
    add(rightButtons, demoCrouchUI);
    add(rightButtons, main_crouch_button);
}

void MobileControlsHandler::LoadSettings() {
    // These anchors must be read before the first flip, which overwrites them. The four captured
    // values then describe the normal layout for every later swap.
    if (engine::RectTransform* left = leftBounds.Get()) {
        tempLeftAnchorMin = left->anchorMin();
        tempLeftAnchorMax = left->anchorMax();
    }
    if (engine::RectTransform* right = rightBounds.Get()) {
        tempRightAnchorMin = right->anchorMin();
        tempRightAnchorMax = right->anchorMax();
    }
    // The members are references, so assigning to design sets the handler's own org_ field.
    struct Control {
        engine::Ref<engine::RectTransform>& demo;
        engine::Vector2& design;
        const Vector2Preference& key;
        void (MobileControlsHandler::*apply)(engine::Vector2, bool);
    };
    const Control controls[] = {
        {demoJoystickUI, org_Joystick_pos, LocalPreferences::JOYSTICK_POSITION_KEY,
         &MobileControlsHandler::ApplyJoystickSettings},
        {demoSprintUI, org_sprintButton_pos, LocalPreferences::SPRINT_POSITION_KEY,
         &MobileControlsHandler::ApplySprintButtonSettings},
        {demoJumpUI, org_jumpButton_pos, LocalPreferences::JUMP_POSITION_KEY,
         &MobileControlsHandler::ApplyJumpButtonSettings},
        {demoCrouchUI, org_crouchButton_pos, LocalPreferences::CROUCH_POSITION_KEY,
         &MobileControlsHandler::ApplyCrouchButtonSettings},
    };
    for (const Control& c : controls) {
        engine::RectTransform* demo = c.demo.Get();
        // The design position has to be taken before the stored one is applied, or a reset would
        // return to the player's layout. It is also the default when the key is missing.
        if (demo) c.design = demo->anchoredPosition();
        (this->*c.apply)(LocalPreferences::Get(c.key, c.design), false);
        // Without an editor copy there is nothing to drag, but the position has already reached
        // the in-match control and the loaded position.
        if (!demo) continue;
        if (DraggableUI* drag = demo->gameObject().GetComponent<DraggableUI>()) {
            // Copied out of the entry because the callback runs after the local array is gone.
            auto apply = c.apply;
            drag->onPointerUp.Add(
                this, [this, apply](engine::Vector2 released) { (this->*apply)(released, true); });
        }
    }
    // Runs last because it sets the sign of each x from the side in use: a stick loaded at x = 150
    // with the flag set ends at -150 from the right corner. Nothing is saved, as the values have
    // just been read from the preferences.
    ApplyFlipSettings(LocalPreferences::Get(LocalPreferences::FLIPPED_CONTROLS_KEY), false);
}

void MobileControlsHandler::ApplyFlipSettings(bool value, bool saveSettings) {
    TouchControls* touch = TouchControls::Instance().Get();
    engine::RectTransform* leftSide = touch ? touch->leftControlsRect.Get() : nullptr;
    engine::RectTransform* rightSide = touch ? touch->rightControlsRect.Get() : nullptr;
    // The anchors come from the captured originals, not from an exchange of the current ones, so
    // applying the same value twice gives the same layout.
    const engine::Vector2 leftMin = value ? tempRightAnchorMin : tempLeftAnchorMin;
    const engine::Vector2 leftMax = value ? tempRightAnchorMax : tempLeftAnchorMax;
    const engine::Vector2 rightMin = value ? tempLeftAnchorMin : tempRightAnchorMin;
    const engine::Vector2 rightMax = value ? tempLeftAnchorMax : tempRightAnchorMax;
    SetAnchors(leftBounds.Get(), leftMin, leftMax);
    SetAnchors(leftSide, leftMin, leftMax);
    SetAnchors(rightBounds.Get(), rightMin, rightMax);
    SetAnchors(rightSide, rightMin, rightMax);
    for (const auto& rect : leftButtons)
        if (rect) AnchorAtCorner(*rect, value ? 1.0f : 0.0f);
    for (const auto& rect : rightButtons)
        if (rect) AnchorAtCorner(*rect, value ? 0.0f : 1.0f);
    // The offset is cleared after the anchors change, so that each bounds area sits exactly at its
    // new anchors.
    if (engine::RectTransform* left = leftBounds.Get()) left->SetAnchoredPosition({});
    if (engine::RectTransform* right = rightBounds.Get()) right->SetAnchoredPosition({});

    // Carry the sign change to the in-match controls and the loaded positions.
    if (demoJoystickUI) ApplyJoystickSettings(demoJoystickUI->anchoredPosition(), false);
    if (demoSprintUI) ApplySprintButtonSettings(demoSprintUI->anchoredPosition(), false);
    if (demoJumpUI) ApplyJumpButtonSettings(demoJumpUI->anchoredPosition(), false);
    if (demoCrouchUI) ApplyCrouchButtonSettings(demoCrouchUI->anchoredPosition(), false);

    isFlipped = value;
    // Only the flag is stored. The mirrored positions need no saving, since the next load works
    // out their signs from |x| and this flag.
    if (saveSettings) LocalPreferences::Set(LocalPreferences::FLIPPED_CONTROLS_KEY, value);
}

void MobileControlsHandler::FlipControls() {
    ApplyFlipSettings(!isFlipped, true);
}

// The sides go back to normal first, so the design offsets are then measured from the normal
// corners. The flag and the four positions are stored as values; their keys are not deleted.
void MobileControlsHandler::ResetButtonPositions() {
    ApplyFlipSettings(false, true);
    ApplyJoystickSettings(org_Joystick_pos, true);
    ApplySprintButtonSettings(org_sprintButton_pos, true);
    ApplyJumpButtonSettings(org_jumpButton_pos, true);
    ApplyCrouchButtonSettings(org_crouchButton_pos, true);
}

namespace {

// Either rect may be null, but loaded is written in every case, so controls elsewhere can still
// pick the position up. One offset serves both rects because a flip anchors them at the same
// corner.
void ApplyPosition(engine::RectTransform* demo, engine::RectTransform* inMatch, engine::Vector2& loaded,
                   const Vector2Preference& key, engine::Vector2 position, bool saveSettings) {
    if (demo) demo->SetAnchoredPosition(position);
    if (inMatch) inMatch->SetAnchoredPosition(position);
    loaded = position;
    if (saveSettings) LocalPreferences::Set(key, position);
}

}  // namespace

// Like its three siblings, this does no mirroring: x must already carry the sign of the side in
// use, such as 150 for the stick normally and -150 when swapped.
void MobileControlsHandler::ApplyJoystickSettings(engine::Vector2 position, bool saveSettings) {
    ApplyPosition(demoJoystickUI.Get(), main_joyStick.Get(), joystickLoadedPos(),
                  LocalPreferences::JOYSTICK_POSITION_KEY, position, saveSettings);
}

void MobileControlsHandler::ApplySprintButtonSettings(engine::Vector2 position, bool saveSettings) {
    ApplyPosition(demoSprintUI.Get(), main_sprint_button.Get(), sprintButtonLoadedPos(),
                  LocalPreferences::SPRINT_POSITION_KEY, position, saveSettings);
}

void MobileControlsHandler::ApplyJumpButtonSettings(engine::Vector2 position, bool saveSettings) {
    ApplyPosition(demoJumpUI.Get(), main_jump_button.Get(), jumpButtonLoadedPos(),
                  LocalPreferences::JUMP_POSITION_KEY, position, saveSettings);
}

void MobileControlsHandler::ApplyCrouchButtonSettings(engine::Vector2 position, bool saveSettings) {
    ApplyPosition(demoCrouchUI.Get(), main_crouch_button.Get(), crouchButtonLoadedPos(),
                  LocalPreferences::CROUCH_POSITION_KEY, position, saveSettings);
}
