/*
 * Pointer clicks and direct Click() calls share one input check.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Click() {
    if (!AcceptsInput()) return;
    onClick.Raise();
}

void Button::OnPointerClick(PointerEventData& /*data*/) {
    Click();
}

}  // namespace engine
