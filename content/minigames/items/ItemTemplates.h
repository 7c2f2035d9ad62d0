#pragma once

namespace engine {
class App;
}

// The held items' networked templates: the bomb (passed on a hit, outlines its holder), the sword
// (a damaging swing, kept on a hit), the tag stick (passed on a hit) and the two teams' soccer
// sticks (kept on a hit). The session's network
// manager registers them as spawnable on every visit of "Menu".
namespace content::minigames {

inline constexpr const char* kBombTemplate = "Bomb";
inline constexpr const char* kSwordTemplate = "Sword";
inline constexpr const char* kTagStickTemplate = "Tag Stick";
inline constexpr const char* kYellowSoccerStickTemplate = "Yellow Soccer Stick";
inline constexpr const char* kBlueSoccerStickTemplate = "Blue Soccer Stick";

void RegisterItemTemplates(engine::App& app);

}  // namespace content::minigames
