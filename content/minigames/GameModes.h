/*
 * Names the game, handler template and map of four modes and declares the function that registers
 * each mode. The map name does double duty, as the scene's name and as the Map asset's name, so
 * both follow from one constant.
 */
#pragma once

namespace engine {
class App;
}

// The first game modes, each with its round handler's template and one map.
namespace content::minigames {

inline constexpr const char* kBombTagGame = "Bomb Tag";
inline constexpr const char* kBombTagHandler = "Bomb Tag Handler";
inline constexpr const char* kBombTagMap = "Bomb Yard";

inline constexpr const char* kStickTagGame = "Stick Tag";
inline constexpr const char* kStickTagHandler = "Stick Tag Handler";
inline constexpr const char* kStickTagMap = "Tag Court";

inline constexpr const char* kSwordFightGame = "Sword Fight";
inline constexpr const char* kSwordFightHandler = "Sword Fight Handler";
inline constexpr const char* kSwordFightMap = "Sword Arena";

inline constexpr const char* kJumpRushGame = "Jump Rush";
inline constexpr const char* kJumpRushHandler = "Jump Rush Handler";
inline constexpr const char* kJumpRushMap = "Spinner Island";

// A second call for the same mode would append its Game and Map assets again, since AddMode does
// not look for duplicates.
void RegisterBombTag(engine::App& app);
void RegisterStickTag(engine::App& app);
void RegisterSwordFight(engine::App& app);
void RegisterJumpRush(engine::App& app);

}  // namespace content::minigames
