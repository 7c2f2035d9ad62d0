#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"

namespace engine {
class Collider;
}

// A trigger volume that reports a matching collider (by tag, or by object name) once until it is
// re-armed or the collider leaves, and optionally reports a player's avatar falling into it.
class TriggerChecker : public engine::Behaviour {
public:
    engine::Event<> onTriggerEntered;
    engine::Event<engine::Collider&> onPlayerFallInsideGoal;
    bool checkName = false;
    std::string tagOrName;
    bool oneTimeTriggered = false;
    bool checkForPlayer = false;

    void ResetTrigger() { oneTimeTriggered = false; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    bool Matches(const engine::Collider& other) const;
};
