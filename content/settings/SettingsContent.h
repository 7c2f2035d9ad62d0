#pragma once

namespace engine {
class App;
class GameObject;
}  // namespace engine

class TouchControls;
class MobileControlsHandler;

namespace content {

// Template names: the phone controls of a match scene, and the touch layout editor of the settings
// screen. Both stretch over their parent (a canvas or a panel).
inline constexpr const char* kTouchControlsTemplate = "Touch Controls";
inline constexpr const char* kTouchLayoutEditorTemplate = "Touch Layout Editor";

// Fills `root` with the on-screen controls: the look area under everything, the stick on the left,
// the sprint, jump and crouch buttons on the right (each with its position fixer), the ready button,
// the aim indicator, the crosshair, the health bar and the hurt overlay.
TouchControls& BuildTouchControls(engine::GameObject& root);

// Fills `root` with the layout editor: two drag areas holding copies of the stick and the three
// buttons, and the flip and reset buttons.
MobileControlsHandler& BuildTouchLayoutEditor(engine::GameObject& root);

// Registers the settings area's templates (the touch controls and the touch layout editor), the
// quality levels and the menu's settings screen.
void RegisterSettingsContent(engine::App& app);

}  // namespace content
