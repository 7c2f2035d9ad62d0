#pragma once

namespace engine {
class App;
}

namespace content {

// Registers every scene and template of the game with an App.
void RegisterContent(engine::App& app);

// The scene the client opens with.
inline constexpr const char* kFirstScene = "SignIn";

}  // namespace content
