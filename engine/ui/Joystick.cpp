/*
 * Turns the drag of one pointer into a two-axis value and moves the handle to match. OnPointerDown
 * claims the pointer, and later events count only when their id matches pointerId_. An accepted
 * press or drag goes through MoveTo, which sets the input_ that the readers return; Release clears
 * both and puts the handle back at anchored position zero.
 */
#include "engine/ui/Joystick.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"

namespace engine {

RectTransform* Joystick::Area() const {
    if (RectTransform* area = background.Get()) return area;
    return gameObject().GetComponent<RectTransform>();
}

float Joystick::Horizontal() const {
    if (input_.x == 0 && useArrowKeys) return app().input().GetAxis("Horizontal");
    return input_.x;
}

float Joystick::Vertical() const {
    if (input_.y == 0 && useArrowKeys) return app().input().GetAxis("Vertical");
    return input_.y;
}

// Example: a pointer 60 right of the centre with a half width of 50 gives 1.2, cut to 1. An area
// that cannot be mapped or has no size leaves the old value.
void Joystick::MoveTo(Vector2 screenPosition) {
    RectTransform* area = Area();
    Vector2 local;
    if (!area || !area->ScreenPointToLocalPoint(screenPosition, local)) return;
    const Rect rect = area->rect();
    const Vector2 half{rect.width / 2, rect.height / 2};
    if (half.x <= 0 || half.y <= 0) return;
    const Vector2 centre = rect.center();
    Vector2 value{(local.x - centre.x) / half.x, (local.y - centre.y) / half.y};
    const float length = value.magnitude();
    if (length > 1) value = value / length;
    input_ = length > deadZone ? value : Vector2{};
    if (RectTransform* knob = handle.Get())
        knob->SetAnchoredPosition({input_.x * half.x * handleRange, input_.y * half.y * handleRange});
}

void Joystick::Release() {
    pointerId_ = kNoPointer;
    input_ = {};
    if (RectTransform* knob = handle.Get()) knob->SetAnchoredPosition({});
}

void Joystick::OnPointerDown(PointerEventData& data) {
    if (isHeld()) return;
    pointerId_ = data.pointerId;
    MoveTo(data.position);
}

void Joystick::OnDrag(PointerEventData& data) {
    if (data.pointerId == pointerId_) MoveTo(data.position);
}

void Joystick::OnPointerUp(PointerEventData& data) {
    if (data.pointerId == pointerId_) Release();
}

// A disabled behaviour gets no pointer events, so the lift would be missed and the stick would
// stay held.
void Joystick::OnDisable() {
    Release();
}

}  // namespace engine
