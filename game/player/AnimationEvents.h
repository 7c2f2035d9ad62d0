#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"

// Sits on the character model and relays the events its animation clips name: the attack swing, the
// footsteps and the crouched steps.
class AnimationEvents : public engine::Behaviour {
public:
    engine::Event<> onAttackOccur;
    engine::Event<> onFootStepOccur;
    engine::Event<> onCrouchWalk;

    void OnAttack() { onAttackOccur.Raise(); }
    void OnFootStep() { onFootStepOccur.Raise(); }
    void OnCrouchWalk() { onCrouchWalk.Raise(); }
};
