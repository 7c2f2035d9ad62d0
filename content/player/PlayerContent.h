#pragma once

namespace engine {
class App;
}

namespace content {

// The networked player character's template.
inline constexpr const char* kPlayerTemplate = "Player Character";

// Physics layers of the character: the own player's object (left out of its own probes and not
// touched by its own attack triggers) and the attack triggers.
inline constexpr int kOwnPlayerLayer = 8;
inline constexpr const char* kOwnPlayerLayerName = "Own Player";
inline constexpr int kAttackTriggerLayer = 9;
inline constexpr const char* kAttackTriggerLayerName = "Attack Trigger";
inline constexpr int kHazardLayer = 10;
inline constexpr const char* kHazardLayerName = "Hazard";

// Registers the player template and its physics layers with an App.
void RegisterPlayerContent(engine::App& app);

}  // namespace content
