#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "game/settings/LocalPreferences.h"

// The touch layout editor inside the settings screen. The player drags the stick and the sprint,
// jump and crouch buttons (editor copies, each a DraggableUI) inside their side's bounds, swaps the
// two sides, or resets everything. Every applied position goes to the editor copy, to the in-match
// control when the scene has touch controls, and to the App-wide loaded position that in-match
// controls elsewhere pick up (UIPositionFixer); stored ones go to the local preferences.
//
// Positions are anchored positions (canvas units from the control's anchor corner). Normal layout:
// the stick's group is anchored at the bottom-left corner (x = |x|), the buttons' group at the
// bottom-right (x = -|x|); swapped, the mirror of that, and the two bounds (and the touch controls'
// side areas) exchange their anchors.
class MobileControlsHandler : public engine::Behaviour {
public:
    static constexpr const char* JOYSTICK_POSITION_KEY = LocalPreferences::JOYSTICK_POSITION_KEY.key;
    static constexpr const char* SPRINT_POSITION_KEY = LocalPreferences::SPRINT_POSITION_KEY.key;
    static constexpr const char* JUMP_POSITION_KEY = LocalPreferences::JUMP_POSITION_KEY.key;
    static constexpr const char* CROUCH_POSITION_KEY = LocalPreferences::CROUCH_POSITION_KEY.key;
    static constexpr const char* FLIPPED_CONTROLS_KEY = LocalPreferences::FLIPPED_CONTROLS_KEY.key;

    // The first live handler of the App.
    static engine::Ref<MobileControlsHandler>& Instance();

    // The last applied position of each control: zero until an editor first applies one; they live
    // for the App's whole run (per-App values, not reset by scene loads).
    static engine::Vector2& joystickLoadedPos();
    static engine::Vector2& sprintButtonLoadedPos();
    static engine::Vector2& jumpButtonLoadedPos();
    static engine::Vector2& crouchButtonLoadedPos();

    engine::Ref<engine::RectTransform> leftBounds, rightBounds;
    std::vector<engine::Ref<engine::RectTransform>> leftButtons, rightButtons;
    engine::Vector2 tempLeftAnchorMin, tempLeftAnchorMax, tempRightAnchorMin, tempRightAnchorMax;
    bool isFlipped = false;

    engine::Ref<engine::RectTransform> demoJoystickUI, main_joyStick;
    engine::Vector2 org_Joystick_pos;
    engine::Ref<engine::RectTransform> demoSprintUI, main_sprint_button;
    engine::Vector2 org_sprintButton_pos;
    engine::Ref<engine::RectTransform> demoJumpUI, main_jump_button;
    engine::Vector2 org_jumpButton_pos;
    engine::Ref<engine::RectTransform> demoCrouchUI, main_crouch_button;
    engine::Vector2 org_crouchButton_pos;

    // The editor's buttons.
    void FlipControls();
    void ResetButtonPositions();

    void ApplyFlipSettings(bool value, bool saveSettings);
    void ApplyJoystickSettings(engine::Vector2 position, bool saveSettings);
    void ApplySprintButtonSettings(engine::Vector2 position, bool saveSettings);
    void ApplyJumpButtonSettings(engine::Vector2 position, bool saveSettings);
    void ApplyCrouchButtonSettings(engine::Vector2 position, bool saveSettings);

    void Awake() override;
    void Start() override;

private:
    void SetupUI();
    void LoadSettings();
};
