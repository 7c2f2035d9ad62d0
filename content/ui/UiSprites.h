#pragma once

namespace engine {
class App;
}

namespace content {

// The interface's own sprites, drawn by code and registered by name (engine::Textures): the touch
// controls' "joystick_background", "joystick_handle", "touch_button" and "touch_button_outline",
// and the in-match "aim" and "crosshair". White with soft edges, so each image's colour tints them.
void RegisterUiSprites(engine::App& app);

}  // namespace content
