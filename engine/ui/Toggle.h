#pragma once

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

// An on/off switch; a click flips it while it accepts input. onValueChanged is raised only when the
// value really changes. In a ToggleGroup at most one toggle is on, and (unless the group allows
// switching off) the one that is on cannot be switched off directly.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Sets the value and notifies on a change; in a group, switches the others off (notifying them).
    void SetIsOn(bool value);
    // Sets the value without raising onValueChanged (of this toggle or, in a group, of the others).
    void SetIsOnWithoutNotify(bool value);

    ToggleGroup* group() const;
    // Joins a group (null: leaves it). Joining while on switches the group's other toggles off.
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;
    void OnDestroy() override;

private:
    void Set(bool value, bool notify);

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace engine
