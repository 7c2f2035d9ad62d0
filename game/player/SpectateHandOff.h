#pragma once

#include "engine/App.h"
#include "engine/Event.h"

namespace engine {
class Transform;
}

// Where a dead player's view is handed: the match overlays' spectator camera fills these slots
// (watch the own ragdoll at a target; later, a random player still in the round). Empty slots skip
// the hand-off, as a missing spectating manager does. Per App.
struct SpectateHandOff {
    engine::Slot<void(engine::Transform&)> spectateLocalPlayer;
    engine::Slot<void()> spectateRandomPlayer;

    static SpectateHandOff& Of(engine::App& app) { return app.Slot<SpectateHandOff>(); }
};
