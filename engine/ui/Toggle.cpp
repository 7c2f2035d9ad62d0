/*
 * Holds an on/off value and keeps it in line with the toggle's group. Changes of the value go
 * through Set, which may refuse a switch-off, stores the value, lets the group switch the others
 * off and raises the event last.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace engine {

ToggleGroup* Toggle::group() const {
    return group_.Get();
}

void Toggle::SetIsOn(bool value) {
    Set(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    ToggleGroup* g = group_.Get();
    // A group that does not allow switching off keeps its last toggle on.
    if (!value && g && !g->allowSwitchOff && !g->AnyOtherToggleOn(*this)) return;
    // Stored before the group is told: the others are switched off through their own Set, which
    // refuses unless AnyOtherToggleOn already finds this toggle on.
    isOn_ = value;
    if (value && g) g->NotifyToggleOn(*this, notify);
    // Handlers of the other toggles may run inside NotifyToggleOn and change this one back, so the
    // value is checked again.
    if (notify && isOn_ == value) onValueChanged.Raise(value);
}

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = group_.Get();
    if (old == group) return;
    if (old) old->Unregister(*this);
    group_ = group;
    if (!group) return;
    group->Register(*this);
    if (isOn_) group->NotifyToggleOn(*this, true);
}

void Toggle::OnPointerClick(PointerEventData& /*data*/) {
    if (AcceptsInput()) SetIsOn(!isOn_);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->Unregister(*this);
}

}  // namespace engine
