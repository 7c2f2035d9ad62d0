#pragma once

#include <string>

#include "content/Scenes.h"
#include "engine/math/Vector3.h"
#include "game/match/GameCategory.h"

namespace engine {
class App;
}

// What the mini-games' content shares: a map scene's common pieces and the registration of a mode
// with its map.
namespace content::minigames {

// Ground of `groundSize` metres, a spawn box between `lower` and `upper`, the round flow without an
// intro fly-through, the side bar for held-item hints, and the scene's countdown.
MatchScene ModeMap(engine::App& app, const engine::Vector3& groundSize, const engine::Vector3& lower,
                   const engine::Vector3& upper);

struct ModeEntry {
    const char* gameName;
    const char* description;
    GameCategory category;
    const char* handlerTemplate;
    const char* mapName;  // the map's scene is named as its asset
    const char* mapDescription;
};

// Adds the mode's Game and Map assets (before "Menu" is first built).
void AddMode(engine::App& app, const ModeEntry& entry);

}  // namespace content::minigames
