/*
 * Combines the enabled state with the back end's latest visibility report.
 */
#include "engine/render/Renderer.h"

namespace engine {

bool Renderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    return hasBackEnd_ ? backEndVisibility_ : true;
}

}  // namespace engine
