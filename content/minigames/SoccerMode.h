#pragma once

namespace engine {
class App;
}

namespace content::minigames {

inline constexpr const char* kSoccerGame = "Team Soccer";
inline constexpr const char* kSoccerMap = "Soccer Pitch";

// Team soccer with its pitch: two team boxes, two nets, the kick-off point, the score labels and the
// overtime and result panels.
void RegisterSoccer(engine::App& app);

}  // namespace content::minigames
