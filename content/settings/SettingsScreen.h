#pragma once

namespace engine {
class App;
class GameObject;
}  // namespace engine
class ControlsGuide;
class SettingsManager;

namespace content {

struct MenuScene;

// The settings screen's components, for the scene that opens it.
struct SettingsScreen {
    SettingsManager& settings;
    ControlsGuide& guide;
};

// Builds the settings screen (its panel closed) under `canvas`, with its four tabs, the key
// listener panel and the first-run controls guide, all bound to their components. Any scene that
// offers settings (the menu, a match's pause menu) builds it the same way.
SettingsScreen BuildSettingsScreen(engine::App& app, engine::GameObject& canvas);

// The menu's extension: its settings screen, opened from the main menu, and the post-processing
// volume on its camera that the graphics settings switch.
void AddMenuSettings(engine::App& app, MenuScene& menu);

// The project's quality levels, by name, in the App's quality settings.
void SetUpQualityLevels(engine::App& app);

}  // namespace content
