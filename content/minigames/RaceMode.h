#pragma once

namespace engine {
class App;
}

namespace content::minigames {

inline constexpr const char* kRaceGame = "Race";
inline constexpr const char* kRaceMap = "Finish Dash";

// The race: a long track from the spawn box past the starting line to the finish volume, with the
// race's handler placed in the map.
void RegisterRace(engine::App& app);

}  // namespace content::minigames
