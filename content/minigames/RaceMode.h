#pragma once

namespace engine {
class App;
}

namespace content::minigames {

inline constexpr const char* kRaceGame = "Race";
inline constexpr const char* kRaceMap = "Finish Dash";
inline constexpr const char* kRedLightGame = "Red Light, Green Light";
inline constexpr const char* kRedLightMap = "Watcher Road";

// The race: a long track from the spawn box past the starting line to the finish volume, with the
// race's handler placed in the map; and red light, green light on the same track under a watcher.
void RegisterRace(engine::App& app);

}  // namespace content::minigames
