#pragma once

namespace engine {
class App;
}

// The content of one mini-game, as an example to copy: its map scene (ground, spawn box,
// countdown), its round handler's networked template, and the Game and Map assets through which
// "Game Selection" picks it, all registered by one function. Only tests register this example. A
// real mini-game copies the pair to content/minigames/<mode>/, replaces the names, the numbers and
// the handler component with its own (the handler's rules live in game/minigames/<mode>/), and adds
// its register function to content/ContentModules.inc.
namespace content::minigames {

inline constexpr const char* kExampleGame = "Example Game";
inline constexpr const char* kExampleMap = "Example Map";  // the map's scene is named as its asset
inline constexpr const char* kExampleRoundHandler = "Example Round Handler";

void RegisterExampleMiniGame(engine::App& app);

}  // namespace content::minigames
