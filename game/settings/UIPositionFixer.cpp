/*
 * Moves one touch control to the position held for its button kind. Start and later enables share
 * Apply, which sets an absolute position, so repeated calls do not add up.
 */
#include "game/settings/UIPositionFixer.h"

#include "engine/GameObject.h"
#include "game/settings/MobileControlsHandler.h"

void UIPositionFixer::Start() {
    Apply();
}

void UIPositionFixer::OnEnable() {
    // The first enable comes before Start and before the rectangle may be laid out; Start covers it.
    if (started()) Apply();
}

void UIPositionFixer::Apply() {
    if (!rectTransform)
        rectTransform =
            engine::Ref<engine::RectTransform>(gameObject().GetComponent<engine::RectTransform>());
    engine::RectTransform* rect = rectTransform.Get();
    // With no rectangle found the reference stays empty, so the next call looks again.
    if (!rect) return;
    engine::Vector2 position;
    switch (button) {
        case BUTTON::JOYSTICK:
            position = MobileControlsHandler::joystickLoadedPos();
            break;
        case BUTTON::SPRINT:
            position = MobileControlsHandler::sprintButtonLoadedPos();
            break;
        case BUTTON::JUMP:
            position = MobileControlsHandler::jumpButtonLoadedPos();
            break;
        case BUTTON::CROUCH:
            position = MobileControlsHandler::crouchButtonLoadedPos();
            break;
    }
    // Only both coordinates at zero count as unset: (0, 120) is still applied.
    if (position.x == 0 && position.y == 0) return;
    rect->SetAnchoredPosition(position);
}
