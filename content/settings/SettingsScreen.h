#pragma once

namespace engine {
class App;
class GameObject;
}  // namespace engine
class ControlsGuide;
class SettingsManager;

namespace content {

// The settings screen's components, for the scene that opens it.
struct SettingsScreen {
    SettingsManager& settings;
    ControlsGuide& guide;
};

// Builds the settings screen (its panel closed) under `canvas`, with its four tabs, the key
// listener panel and the first-run controls guide, all bound to their components. Any scene that
// offers settings (the menu, a match's pause menu) builds it the same way.
SettingsScreen BuildSettingsScreen(engine::App& app, engine::GameObject& canvas);

}  // namespace content
