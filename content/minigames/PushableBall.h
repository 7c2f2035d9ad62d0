#pragma once

namespace engine {
class App;
}

namespace content::minigames {

// The ball players push with their swings: a networked rigid body the host moves.
inline constexpr const char* kSoccerBallTemplate = "Soccer Ball";

void RegisterPushableBall(engine::App& app);

}  // namespace content::minigames
