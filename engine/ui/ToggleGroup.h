#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {

class Toggle;

// Makes its toggles mutually exclusive. Toggles join with Toggle::SetGroup.
class ToggleGroup : public Behaviour {
public:
    // True: the toggle that is on may be switched off, leaving none on.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The first toggle of the group that is on, or null.
    Toggle* ActiveToggle() const;
    // Switches every toggle of the group off (allowed whatever allowSwitchOff says).
    void SetAllTogglesOff(bool notify = true);

    // Used by Toggle.
    bool AnyOtherToggleOn(const Toggle& toggle) const;
    void Register(Toggle& toggle);
    void Unregister(Toggle& toggle);
    // Switches every other toggle off after `toggle` went on.
    void NotifyToggleOn(Toggle& toggle, bool notify);

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
