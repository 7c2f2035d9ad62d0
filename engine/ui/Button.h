#pragma once

#include "engine/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A push button: a click (pointer released over the button it was pressed on, or Click()) raises
// onClick while the button accepts input.
class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    // Raises onClick when the button is interactable (also by its CanvasGroups) and active and
    // enabled; otherwise nothing.
    void Click();

    void OnPointerClick(PointerEventData& data) override;
};

}  // namespace engine
