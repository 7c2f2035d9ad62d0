/*
 * Reaches the settings through the App's slot for their type.
 */
#include "engine/render/RenderSettings.h"

#include "engine/App.h"

namespace engine {

RenderSettings& RenderSettings::Of(App& app) {
    return app.Slot<RenderSettings>();
}

}  // namespace engine
