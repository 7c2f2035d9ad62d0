#pragma once

namespace engine {
class App;
}

namespace content {

// Registers every scene and template of the game with an App.
void RegisterContent(engine::App& app);

// Each part of the game registers its own scenes, scene extensions and templates.
void RegisterAppShellContent(engine::App& app);  // "SignIn", "Menu" and their panels
void RegisterMatchContent(engine::App& app);     // session objects, lobby, selection, map scenes
void RegisterPlayerContent(engine::App& app);    // the player character's template

// The scene the client opens with.
inline constexpr const char* kFirstScene = "SignIn";

}  // namespace content
