#pragma once

#include "engine/Behaviour.h"

namespace engine {

// Base of the controls that take input (Button, Toggle, Slider, InputField).
class Selectable : public Behaviour {
public:
    // The control's own switch; CanvasGroups above it can also switch input off.
    bool interactable = true;

    // Own switch on and every enabled CanvasGroup on this object and its ancestors interactable.
    bool IsInteractable() const;
    // IsInteractable, and the control is active and enabled: it reacts to input now.
    bool AcceptsInput() const { return isActiveAndEnabled() && IsInteractable(); }
};

}  // namespace engine
