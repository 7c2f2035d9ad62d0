/*
 * Keeps a number within a range and lets the pointer drive it. Setters, range changes and the
 * pointer all end in Set, which clamps, drops unchanged values, stores and then raises the event
 * if asked. The range setters store their new bound first and push the current value through Set
 * again, so a narrower range moves the value at once.
 */
#include "engine/ui/Slider.h"

#include "engine/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::ClampValue(float value) const {
    value = Mathf::Clamp(value, minValue_, maxValue_);
    return wholeNumbers_ ? Mathf::Round(value) : value;
}

void Slider::Set(float value, bool notify) {
    value = ClampValue(value);
    if (value == value_) return;
    // Stored before the event is raised, so a handler that reads value() gets the new one.
    value_ = value;
    if (notify) onValueChanged.Raise(value);
}

void Slider::SetMinValue(float value) {
    if (value == minValue_) return;
    minValue_ = value;
    Set(value_, true);
}

void Slider::SetMaxValue(float value) {
    if (value == maxValue_) return;
    maxValue_ = value;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool value) {
    if (value == wholeNumbers_) return;
    wholeNumbers_ = value;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    if (minValue_ == maxValue_) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float fraction) {
    SetValue(Mathf::Lerp(minValue_, maxValue_, fraction));
}

void Slider::SetFromPointer(const PointerEventData& data) {
    if (!AcceptsInput()) return;
    auto* rt = GetComponent<RectTransform>();
    Vector2 local;
    if (!rt || !rt->ScreenPointToLocalPoint(data.position, local)) return;
    const Rect r = rt->rect();
    // Guards the division below. With r.x = -50 and width 200, a local x of 0 gives (0 + 50) / 200
    // = 0.25, which is 2.5 on a range of 0 to 10.
    if (r.width <= 0) return;
    SetNormalizedValue((local.x - r.x) / r.width);
}

void Slider::OnPointerDown(PointerEventData& data) {
    SetFromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
    SetFromPointer(data);
}

}  // namespace engine
